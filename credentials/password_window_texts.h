#pragma once
// Everything the credentials window can show (ui::WindowTexts); `rest`: a REST folder's window.

#include "platform/dialog/window_texts.h"

namespace kestrim::credentials {

ui::WindowTexts PasswordWindowTexts(bool rest);

}  // namespace kestrim::credentials
