// The Secret Service store, through libsecret's synchronous calls on the calling thread. The
// items belong to one data folder each, so that a practice folder and the real one keep their
// own accounts. Built as the module kestrim-keyring.so (keyring_module.h).

#include <libsecret/secret.h>

#include <memory>

#include "keyring_module.h"
#include "rest/secret_store.h"

namespace kestrim::rest {
namespace {

// How long the bus may take to say whether a Secret Service is there.
constexpr int kProbeTimeoutMs = 1000;
// Passed as the argument of NameHasOwner and searched for in the list that ListActivatableNames
// returns.
constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

// The names here must match the keys that Attributes() fills in, as libsecret checks the table
// against the schema. The null name ends the list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.kestrim.Secret",
      SECRET_SCHEMA_NONE,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"secret", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &schema;
}

struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
// unique_ptr skips its deleter for null, so an ErrorPtr may wrap the null left by a call that
// succeeded.
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantDeleter {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// Holds nothing but the folder's path: each call goes to the keyring anew, and an item is found by
// the application, folder and secret attributes together.
class KeyringSecretStore final : public SecretStore {
 public:
  explicit KeyringSecretStore(const std::filesystem::path& folder) {
    std::error_code error;
    // The path is part of the item's identity, so "data" and "./data" must give the same string or
    // the secrets would not be found again. If resolving fails, the plain absolute path is used.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(folder, error);
    m_folder = (error ? std::filesystem::absolute(folder) : absolute).string();
  }

  SecretStoreKind Kind() const override { return SecretStoreKind::Keyring; }

  void Store(SecretKind kind, const std::string& value) override {
    GError* raw = nullptr;
    const HashTablePtr attributes = Attributes(kind);
    // An item with the same attributes is replaced, so connecting again does not pile up secrets.
    const gboolean stored =
        secret_password_storev_sync(Schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                    "Kestrim eBay account", value.c_str(), nullptr, &raw);
    // Takes ownership only after the call has filled raw, and frees the error when the next line
    // throws.
    const ErrorPtr error(raw);
    if (!stored || error) throw SecretStoreError(kKeyringSaveFailedMessage);
  }

  std::optional<std::string> Lookup(SecretKind kind) override {
    GError* raw = nullptr;
    const HashTablePtr attributes = Attributes(kind);
    gchar* found = secret_password_lookupv_sync(Schema(), attributes.get(), nullptr, &raw);
    const ErrorPtr error(raw);
    // Null comes back both for a failure and for no such item; only the error tells them apart, so
    // it is tested first.
    if (error) throw SecretStoreError(kKeyringReadFailedMessage);
    if (found == nullptr) return std::nullopt;
    std::string value(found);
    secret_password_free(found);  // wipes the memory
    return value;
  }

  void Clear() override {
    for (const SecretKind kind : {SecretKind::ClientSecret, SecretKind::RefreshToken}) {
      GError* raw = nullptr;
      const HashTablePtr attributes = Attributes(kind);
      // The returned flag is ignored, since false without an error only means that nothing was
      // there to remove.
      secret_password_clearv_sync(Schema(), attributes.get(), nullptr, &raw);
      const ErrorPtr error(raw);
      if (error) throw SecretStoreError(kKeyringClearFailedMessage);
    }
  }

 private:
  HashTablePtr Attributes(SecretKind kind) const {
    // Hashes and compares keys by their text, so that libsecret can find them under the schema's
    // own strings.
    HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
    // The table holds pointers only; the strings outlive it.
    g_hash_table_insert(table.get(), const_cast<char*>("application"),
                        const_cast<char*>("kestrim"));
    g_hash_table_insert(table.get(), const_cast<char*>("folder"),
                        const_cast<char*>(m_folder.c_str()));
    // Every kind but ClientSecret is named "refresh_token", so a further SecretKind needs its own
    // name here or it would share that item.
    g_hash_table_insert(
        table.get(), const_cast<char*>("secret"),
        const_cast<char*>(kind == SecretKind::ClientSecret ? "client_secret" : "refresh_token"));
    return table;
  }

  // The attribute tables point into this string, so it must not change while one is in use.
  std::string m_folder;
};

// Whether the bus answers `method` of the bus itself with a reply that names the service.
bool BusKnowsService(GDBusConnection* bus, const char* method, const GVariantType* replyType) {
  GError* raw = nullptr;
  // NameHasOwner takes the service name as its one argument, the other method none. A reply that
  // is not of replyType comes back as an error, so the unpacking below can count on its shape.
  const std::unique_ptr<GVariant, VariantDeleter> reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      g_str_equal(method, "NameHasOwner") ? g_variant_new("(s)", kSecretServiceName) : nullptr,
      replyType, G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, &raw));
  const ErrorPtr error(raw);
  if (!reply) return false;
  if (g_str_equal(method, "NameHasOwner")) {
    // Must be a gboolean, which is as wide as an int; g_variant_get would write past a C++ bool.
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
  }
  // The reply is a tuple, "(as)", and its child 0 is the array of names.
  const std::unique_ptr<GVariant, VariantDeleter> names(g_variant_get_child_value(reply.get(), 0));
  gsize count = 0;
  // Only the list itself is ours to free; its strings belong to names, which is declared first and
  // so outlives it.
  const std::unique_ptr<const gchar*, decltype(&g_free)> list(
      g_variant_get_strv(names.get(), &count), &g_free);
  for (gsize i = 0; i < count; ++i) {
    if (g_str_equal(list.get()[i], kSecretServiceName)) return true;
  }
  return false;
}

// Whether a Secret Service answers on the session bus, running or startable.
bool SessionKeyringAnswers() {
  GError* raw = nullptr;
  const std::unique_ptr<GDBusConnection, ObjectDeleter> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  const ErrorPtr error(raw);
  if (!bus) return false;
  // The second question is asked only when no service is running yet, and finds one the bus can
  // start on demand. Each call may wait kProbeTimeoutMs, so the two together take up to 2 seconds.
  return BusKnowsService(bus.get(), "NameHasOwner", G_VARIANT_TYPE("(b)")) ||
         BusKnowsService(bus.get(), "ListActivatableNames", G_VARIANT_TYPE("(as)"));
}

}  // namespace
}  // namespace kestrim::rest

// The module's entry points (keyring_module.h).
extern "C" __attribute__((visibility("default"))) kestrim::rest::SecretStore*
kestrim_open_keyring_store(const char* folder) {
  // release() hands the store to the caller, who must delete it.
  return std::make_unique<kestrim::rest::KeyringSecretStore>(folder).release();
}

extern "C" __attribute__((visibility("default"))) bool kestrim_keyring_answers() {
  return kestrim::rest::SessionKeyringAnswers();
}
