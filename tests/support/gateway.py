#!/usr/bin/env python3
"""A gateway for the delivery tests, on 127.0.0.1 only: answers one kind of POST as an MM7 VASP
gateway (a SubmitRsp) or an MMSC (an m-send-conf) would, and records each request it gets."""
import argparse
import http.server
import os
import ssl
import time

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--record", required=True, help="folder for request-N.headers and request-N.body")
parser.add_argument("--mode", choices=["mm7", "mm1"], required=True)
parser.add_argument("--status", type=lambda s: int(s, 0), default=None,
                    help="MM7 StatusCode or X-Mms-Response-Status byte")
parser.add_argument("--answer", choices=["status", "fault", "bare-fault", "notxml", "big", "silent", "redirect"], default="status")
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()

NS = "http://www.3gpp.org/ftp/Specs/archive/23_series/23.140/schema/REL-6-MM7-1-4"
SOAP = "http://schemas.xmlsoap.org/soap/envelope/"


def mm7_answer(code):
    status = f"<Status><StatusCode>{code}</StatusCode><StatusText>status {code}</StatusText></Status>"
    if args.answer == "bare-fault":
        body = "<env:Fault><faultcode>env:Client</faultcode><faultstring>unknown VASID</faultstring></env:Fault>"
    elif args.answer == "fault":
        body = (f"<env:Fault><faultcode>env:Server</faultcode><faultstring>refused</faultstring><detail>"
                f"<RSErrorRsp xmlns=\"{NS}\"><MM7Version>6.8.0</MM7Version>{status}</RSErrorRsp></detail></env:Fault>")
    else:
        body = (f"<SubmitRsp xmlns=\"{NS}\"><MM7Version>6.8.0</MM7Version>{status}"
                f"<MessageID>msg-{code}</MessageID></SubmitRsp>")
    return (f"<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"{SOAP}\"><env:Header>"
            f"<mm7:TransactionID xmlns:mm7=\"{NS}\" env:mustUnderstand=\"1\">t</mm7:TransactionID></env:Header>"
            f"<env:Body>{body}</env:Body></env:Envelope>").encode(), "text/xml; charset=utf-8"


def mm1_answer(code):
    # m-send-conf: type, transaction ID, version 1.2, response status, response text, message ID.
    return (b"\x8c\x81\x98t-1\x00\x8d\x92\x92" + bytes([code]) + b"\x93status text\x00\x8bmid-42\x00",
            "application/vnd.wap.mms-message")


class Gateway(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    count = 0

    def do_POST(self):
        Gateway.count += 1
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        base = os.path.join(args.record, f"request-{Gateway.count}")
        with open(base + ".body", "wb") as f:
            f.write(body)
        with open(base + ".headers", "w") as f:
            f.write(f"Request-Target: {self.path}\n" + str(self.headers))
        if args.answer == "silent":
            time.sleep(30)
            return
        if args.answer == "redirect":
            self.send_response(307)
            self.send_header("Location", "http://127.0.0.1:%d/again" % self.server.server_address[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if args.answer == "notxml":
            payload, kind = b"<html><body>Bad gateway</body></html>", "text/html"
        elif args.answer == "big":
            payload, kind = b"<" + b"x" * (2 << 20), "text/xml"
        elif args.mode == "mm7":
            payload, kind = mm7_answer(1000 if args.status is None else args.status)
        else:
            payload, kind = mm1_answer(0x80 if args.status is None else args.status)
        self.send_response(500 if args.answer.endswith("fault") else 200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, *_):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Gateway)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(args.port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(args.port_file + ".part", args.port_file)
server.serve_forever()
