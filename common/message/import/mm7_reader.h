#pragma once
// MM7 requests (3GPP TS 23.140) as a VASP gateway carries them: a SOAP envelope holding a SubmitReq
// or a DeliverReq, then the message, in one multipart/related of type text/xml.

#include "common/message/import/received_message.h"

namespace message_import {

// `m`, as the MIME reader gives it, unchanged unless its root is of type text/xml; then the SOAP
// part (the one `start` names, else the first text/xml part) is taken out and the request's
// Subject, sender (DeliverReq's Sender, SubmitReq's SenderAddress) and TimeStamp take the place
// of the headers'. Throws DecodeError for such a message whose SOAP part holds neither request.
ReceivedMessage FromMm7Request(ReceivedMessage&& m);

}  // namespace message_import
