#pragma once
// The credentials check's status texts, exactly as shown: in the credentials window
// (password_dlg.h) and in kestrim-bids' answers.

namespace kestrim::credentials {

inline constexpr const char* kEnterUserIdMessage = "PLEASE ENTER YOUR EBAY USERID";
inline constexpr const char* kEnterPasswordMessage = "PLEASE ENTER YOUR EBAY PASSWORD";
inline constexpr const char* kInvalidPairMessage = "INVALID USERID OR PASSWORD";
// A text of 25 characters outside ASCII takes more than the 25 bytes a credential record holds.
inline constexpr const char* kTooLongMessage = "USERID OR PASSWORD TOO LONG";

}  // namespace kestrim::credentials
