// The demo firmware that the embedded image is packed from: what a clean run leaves the
// device holding. DEMO_HEX_PATH is the test's own definition.
#pragma once

#include "image/intel_hex.h"
#include "support/file_text.h"

namespace zov::test {

inline THexImage DemoImageData() {
    return ReadIntelHex(ReadFile(DEMO_HEX_PATH));
}

}  // namespace zov::test
