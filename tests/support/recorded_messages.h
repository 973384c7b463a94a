// Keeps the image loader's messages, in the order shown.
#pragma once

#include <string>
#include <vector>

#include "image/firmware.h"

namespace zov::test {

class TRecordedMessages final : public TImageMessages {
  public:
    void ShowMessage(const std::string& Text) override { Shown.push_back(Text); }
    std::vector<std::string> Shown;
};

}  // namespace zov::test
