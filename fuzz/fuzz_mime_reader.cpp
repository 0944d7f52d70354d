// Any bytes as a received MIME message, imported into files; the rules are in import_checks.h.
// Built as a libFuzzer target and replayed by test_message_import on its seeds and every input it
// crashed on.
#include "fuzz/import_checks.h"

int FuzzMimeReader(const uint8_t* data, size_t size) { return import_fuzz::run(data, size); }

#ifndef FUZZ_REPLAY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    import_fuzz::requireMimeModule("fuzz_mime_reader");
    return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzMimeReader(data, size); }
#endif
