#pragma once
// Everything the launcher's window can show (ui::WindowTexts); `rest`: a REST folder's window.

#include "platform/dialog/window_texts.h"

namespace kestrim::launcher {

ui::WindowTexts MenuWindowTexts(bool rest);

}  // namespace kestrim::launcher
