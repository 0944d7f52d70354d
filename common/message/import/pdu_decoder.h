#pragma once
// MMS PDUs as phones download them and gateways take them (MMS encapsulation 1.2 and 1.3 over the
// WSP encodings): the headers of an m-retrieve-conf or an m-send-req and its multipart body.

#include "common/message/import/received_message.h"

#include <QByteArray>
#include <memory>

namespace package {
class File;
}

namespace message_import {

// Decodes a whole PDU. Unknown header fields and parameters are skipped by their encoding. Throws
// DecodeError for bytes that break the encoding (naming the byte offset), for a PDU that carries
// no message (an m-notification-ind, a report) and for nesting deeper than kMaxNesting. The parts'
// bodies share the PDU's storage; for raw data they view it in place and need it kept.
ReceivedMessage DecodePdu(const QByteArray& pdu);
// The same for the PDU in `file`, read a small window at a time: a text or the document is held
// for converting (while no longer than kHeldText), every other part left in the file as its
// content. Also throws package::FileError when the file cannot be read.
ReceivedMessage DecodePduFile(std::shared_ptr<const package::File> file);

// The name of a character set by its IANA MIBenum as PDUs give it ("utf-8" for 106); empty when
// the number is not one of the sets messages use.
QString CharsetName(quint64 mibEnum);

}  // namespace message_import
