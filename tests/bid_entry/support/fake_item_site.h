#pragma once
// The bid-entry tests' item site: the shared ScriptedWebClient serving pages by their whole
// address; any other address answers with a not-found page.

#include "scripted_web_client.h"

namespace kestrim::testing {

class FakeItemSite final : public ScriptedWebClient {
 public:
  FakeItemSite()
      : ScriptedWebClient({.unserved = Unserved::NotFoundPage, .match = Match::WholeAddress}) {}
};

}  // namespace kestrim::testing
