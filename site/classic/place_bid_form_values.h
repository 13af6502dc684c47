#pragma once
// The three values of the bid form page that the confirmation sends back, taken piece by piece
// as the page is read. The fields look like this on the page:
//   <input type="hidden" name="uiid" value="8f3a">         item-form token: the first one wins
//   <input type="hidden" name="key" value="K-77">          form key: the last one wins
//   <input type="hidden" name="pass" value="p91">          form pass value: the last one wins
// Each value is held as text of at most kMaxFormValueLength characters. A field that a page
// offers but that cannot be read whole (its value is longer than that, has no closing double
// quote in its piece, or is not laid out as above) makes the form unreadable rather than being
// cut or guessed: sending a wrong value would fail the bid without saying why, so the
// placement reports a page parse error instead (see Readable). A field the page does not offer
// at all is sent empty.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrim {

inline constexpr std::size_t kMaxFormValueLength = 49;

class BidFormValues {
 public:
  // Takes whatever fields `piece` offers, by the rules above. Never reads outside the piece.
  void TakeFrom(std::string_view piece);

  // False when the value that would be sent for some field could not be read whole: the first
  // token field, or the last key or pass field, was unreadable.
  bool Readable() const;
  // Whether any piece so far offered one of the fields, readable or not.
  bool Offered() const;

  // The values to send; empty when not supplied.
  const std::string& Token() const { return m_token.text; }
  const std::string& Key() const { return m_key.text; }
  const std::string& Pass() const { return m_pass.text; }

 private:
  enum class State { Absent, Taken, Unreadable };
  struct Field {
    State state = State::Absent;
    std::string text;
  };

  Field m_token;
  Field m_key;
  Field m_pass;
};

}  // namespace kestrim
