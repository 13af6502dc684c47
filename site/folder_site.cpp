#include "site/folder_site.h"

#include "site/classic/classic_site.h"
#include "site/rest/rest_site.h"
#include "site/test_item_site.h"

namespace kestrim::site {
namespace {

// Holds the wrapped site, made before the wrapper that refers to it.
struct OwnedProtocol {
  std::unique_ptr<AuctionSite> protocol;
};

class OwningTestItemSite final : private OwnedProtocol, public TestItemSite {
 public:
  explicit OwningTestItemSite(std::unique_ptr<AuctionSite> owned)
      : OwnedProtocol{std::move(owned)}, TestItemSite(*protocol) {}
};

}  // namespace

std::unique_ptr<AuctionSite> WithTestItem(std::unique_ptr<AuctionSite> protocol) {
  return std::make_unique<OwningTestItemSite>(std::move(protocol));
}

std::unique_ptr<AuctionSite> MakeAuctionSite(const SiteServices& services) {
  if (services.folder.Protocol() == SiteProtocolKind::Rest) {
    return WithTestItem(std::make_unique<RestSite>(services.web, services.settings, services.folder,
                                                   services.pc, services.retry));
  }
  return WithTestItem(std::make_unique<ClassicSite>(services.web, services.settings,
                                                    services.folder, services.pc, services.retry));
}

std::unique_ptr<AuctionSite> MakeAuctionSite(const ProgramServices& services, NetworkRetry& retry) {
  return MakeAuctionSite({.web = services.web,
                          .settings = services.settings,
                          .folder = services.folder,
                          .pc = services.pc,
                          .retry = retry});
}

}  // namespace kestrim::site
