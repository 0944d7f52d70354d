#!/usr/bin/env python3
"""Reads an MM7 request with Python's email and xml.etree, not our own code, and prints what the
delivery tests check as JSON: the outer type and start, the SOAP header and SubmitReq elements in
order, and every part of the content with its headers and the SHA-256 of its decoded bytes."""
import email
import email.policy
import hashlib
import json
import sys
import xml.etree.ElementTree as ET

raw = open(sys.argv[1], "rb").read()
if len(sys.argv) > 2:  # an HTTP body: its Content-Type comes from the request's headers
    raw = b"Content-Type: " + sys.argv[2].encode() + b"\r\n\r\n" + raw
message = email.message_from_bytes(raw, policy=email.policy.compat32)
outer = message.get_payload()
soap, content = outer[0], outer[1]
root = ET.fromstring(soap.get_payload(decode=True))


def local(tag):
    return tag.split("}")[-1]


def tree(e):
    children = [tree(c) for c in e]
    return {"name": local(e.tag), "ns": e.tag[1:].split("}")[0] if e.tag.startswith("{") else "",
            "attrib": {local(k): v for k, v in e.attrib.items()}, "text": (e.text or "").strip(),
            "children": children}


parts = []
for p in content.get_payload():
    parts.append({"type": p.get_content_type(), "id": p.get("Content-ID"), "location": p.get("Content-Location"),
                  "sha256": hashlib.sha256(p.get_payload(decode=True)).hexdigest()})
print(json.dumps({
    "type": message.get_content_type(), "typeParam": message.get_param("type"), "start": message.get_param("start"),
    "soapType": soap.get_content_type(), "soapId": soap.get("Content-ID"),
    "contentType": content.get_content_type(), "contentId": content.get("Content-ID"),
    "contentStart": content.get_param("start"), "defects": len(message.defects) + sum(len(p.defects) for p in outer),
    "envelope": tree(root), "parts": parts}, ensure_ascii=False))
