#pragma once
// The query part of a request target, taken apart the way the site needs it. The suite
// percent-encodes the values it sends (user ID, password, item, maximum bid and the three bid
// form values), so every name and value is percent-decoded here. "+" stays a plus sign, and
// a "%" not followed by two hex digits stays as it is.
//
//   "ViewItem&item=1000000001"  ->  {ViewItem, ""} {item, "1000000001"}

#include <string>
#include <string_view>
#include <vector>

namespace kestrim::sandbox {

struct QueryField {
  std::string name;
  std::string value;
};

class Query {
 public:
  Query() = default;
  explicit Query(std::string_view raw);

  bool Has(std::string_view name) const;
  // The first field of that name, or "" when there is none.
  std::string Value(std::string_view name) const;
  const std::vector<QueryField>& Fields() const { return m_fields; }

 private:
  std::vector<QueryField> m_fields;
};

std::string PercentDecode(std::string_view text);

// The raw query with the value of every password field ("pass", "password") written as "***".
// With `maskToEnd`, everything after the first "pass=" is masked, so that a password sent
// without encoding ("pass=a&b c") cannot leak through a "&" inside it.
std::string MaskPasswords(std::string_view rawQuery, bool maskToEnd);

// The raw query or form body of a REST request with every secret value written as "***":
// passwords, authorization codes, refresh and access tokens, client secrets.
std::string MaskRestSecrets(std::string_view rawFields);

}  // namespace kestrim::sandbox
