#pragma once
// The web of the bidder's checks in tests. Each check gets a client of its own (as in the
// bidder), all of them forwarding to one scripted client under a lock: checks run on threads of
// their own. A test may hold the requests (a site that does not answer) until it releases them.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scripted_web_client.h"
#include "site/classic/site_checks.h"

namespace kestrim::testing {

class CheckWeb {
 public:
  explicit CheckWeb(ScriptedWebClient::Options options = {}) : m_pages(options) {}
  // Lets held requests go and waits for every check's client to be gone: a check the bidder
  // abandoned may still be running on its own thread.
  ~CheckWeb() {
    Release();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_clients == 0; });
  }
  CheckWeb(const CheckWeb&) = delete;
  CheckWeb& operator=(const CheckWeb&) = delete;

  // Runs `change` on the scripted client (pages, failures) under the lock.
  template <typename Change>
  void Script(Change change) {
    const std::lock_guard lock(m_mutex);
    change(m_pages);
  }
  // The addresses asked so far, and when (the scripted client's clock).
  std::vector<ScriptedWebClient::Request> Requests() const {
    const std::lock_guard lock(m_mutex);
    return m_pages.Requests();
  }

  // From now on every request waits, before it is answered, until Release.
  void Hold() {
    const std::lock_guard lock(m_mutex);
    m_held = true;
  }
  void Release() {
    {
      const std::lock_guard lock(m_mutex);
      m_held = false;
    }
    m_changed.notify_all();
  }
  // Requests waiting now, and requests that have returned (answered or failed).
  int Waiting() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting;
  }
  int Returned() const {
    const std::lock_guard lock(m_mutex);
    return m_returned;
  }

  // ClassicSiteChecks, each on a new forwarding client.
  SiteChecksFactory Factory(const Settings& settings, PcClock& clock) {
    return [this, settings, &clock](const CheckAccount& account) -> std::unique_ptr<SiteChecks> {
      return std::make_unique<bidder::ClassicSiteChecks>(std::make_unique<Client>(*this), settings,
                                                         account, clock);
    };
  }

 private:
  // The whole answer, read under the lock; a failure comes after the pieces before it.
  class Answer final : public WebAnswer {
   public:
    bool ReadPiece(std::string& piece) override {
      if (m_next < pieces.size()) {
        piece = pieces[m_next++];
        return true;
      }
      if (failure) throw *failure;
      return false;
    }
    std::vector<std::string> pieces;
    std::optional<InternetError> failure;

   private:
    std::size_t m_next = 0;
  };

  class Client final : public WebClient {
   public:
    explicit Client(CheckWeb& web) : m_web(web) {
      const std::lock_guard lock(m_web.m_mutex);
      ++m_web.m_clients;
    }
    ~Client() override {
      {
        const std::lock_guard lock(m_web.m_mutex);
        --m_web.m_clients;
      }
      m_web.m_changed.notify_all();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override { return m_web.Open(url); }

   private:
    CheckWeb& m_web;
  };

  std::unique_ptr<WebAnswer> Open(const std::string& url) {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.wait(lock, [this] { return !m_held; });
    --m_waiting;
    auto answer = std::make_unique<Answer>();
    struct Count {
      int& returned;
      ~Count() { ++returned; }
    } count{m_returned};
    std::unique_ptr<WebAnswer> scripted = m_pages.OpenUrl(url);  // may throw
    try {
      std::string piece;
      while (scripted->ReadPiece(piece)) answer->pieces.push_back(piece);
    } catch (const InternetError& error) {
      answer->failure = error;
    }
    return answer;
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  ScriptedWebClient m_pages;
  bool m_held = false;
  int m_waiting = 0;
  int m_returned = 0;
  int m_clients = 0;
};

}  // namespace kestrim::testing
