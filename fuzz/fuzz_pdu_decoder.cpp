// Any bytes as a received MMS PDU, imported into files; the rules are in import_checks.h. Built as
// a libFuzzer target and replayed by test_message_import on its seeds and every input it crashed on.
#include "fuzz/import_checks.h"

int FuzzPduDecoder(const uint8_t* data, size_t size) {
    // Only PDUs: bytes that do not start as one go to the MIME reader, which has its own target.
    if (size == 0 || data[0] != 0x8C) return 0;
    return import_fuzz::run(data, size);
}

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzPduDecoder(data, size); }
#endif
