#include "rest_reply.h"

#include <algorithm>

#include "network_json.h"

namespace kestrim::rest {

bool RestReply::HasError(int id) const {
  return std::find(errorIds.begin(), errorIds.end(), id) != errorIds.end();
}

RestReply ReadReply(WebReply reply) {
  RestReply read;
  read.status = reply.status;
  read.dateHeader = std::move(reply.dateHeader);
  const nlohmann::json body = ParseNetworkJson(reply.body);
  read.body = std::move(reply.body);
  if (body.is_discarded() || !body.is_object()) return read;
  read.json = true;
  if (const auto errors = body.find("errors"); errors != body.end() && errors->is_array()) {
    for (const auto& error : *errors) {
      if (!error.is_object()) continue;
      const auto id = error.find("errorId");
      if (id != error.end() && id->is_number_integer()) read.errorIds.push_back(id->get<int>());
    }
  }
  if (const auto error = body.find("error"); error != body.end() && error->is_string()) {
    read.oauthError = error->get<std::string>();
  }
  return read;
}

}  // namespace kestrim::rest
