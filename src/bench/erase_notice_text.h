// The erase step's notices as zovflash's views show them.
#pragma once

#include <string>

#include "app/erase_notice.h"

namespace zov {

// The line a person reads: "erase of bank 1: not confirmed within 20 s, sent again
// (attempt 2 of 4; next try in 20 s)".
std::string EraseNoticeText(const TEraseNotice& Notice);

}  // namespace zov
