#pragma once
// Everything the connect window can show (ui::WindowTexts).

#include "platform/dialog/window_texts.h"

namespace kestrim::connect {

ui::WindowTexts ConnectWindowTexts();

}  // namespace kestrim::connect
