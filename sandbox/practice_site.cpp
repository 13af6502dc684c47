#include "practice_site.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "connection_socket.h"
#include "pages.h"
#include "query_string.h"
#include "request_kind.h"
#include "rest_api.h"
#include "self_signed_certificate.h"
#include "site_zone.h"
#include "sntp_responder.h"
#include "stop_signal.h"

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// Each listener has a pool of this size. A connection keeps its thread while it is kept alive,
// delayed or held by a fault, so a seventeenth open connection on one listener waits in the queue.
constexpr std::size_t kConnectionThreads = 16;
constexpr const char* kHtml = "text/html; charset=utf-8";

// "2026-12-24T18:29:58.123Z"
std::string UtcStamp(system_clock::time_point utc) {
  // Rounds down twice, so the difference printed as milliseconds stays within 0 to 999: 58.123456
  // s becomes 58.123 s, then 58 s, and leaves 123.
  const auto millis = floor<milliseconds>(utc);
  const auto secondsPart = floor<seconds>(millis);
  const DateTime civil(secondsPart);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", civil.Year(),
                civil.Month(), civil.Day(), civil.Hour(), civil.Minute(), civil.Second(),
                static_cast<int>((millis - secondsPart).count()));
  return text;
}

// "Mon, 15 Jun 2026 18:00:03 GMT", the Date header of every answer, as a real server sends.
std::string HttpDate(system_clock::time_point utc) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The day number gives both the date and the weekday. c_encoding counts from Sunday as 0, which
  // is the order of kDays, while months count from 1, so June (6) reads kMonths[5]. Fixed tables
  // keep the names English whatever the locale.
  const auto day = floor<days>(utc);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(utc - day));
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[weekday(day).c_encoding()], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// The Host header without its port, in lower case.
std::string RequestHost(const httplib::Request& request) {
  // A missing header gives an empty host. Otherwise "Shop.Example:8080" becomes "shop.example", so
  // the port a client was redirected to plays no part in classifying the request.
  std::string host = request.get_header_value("Host");
  const std::size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

// The value of the session cookie among all Cookie headers, or "".
std::string SessionCookie(const httplib::Request& request) {
  const std::string prefix = std::string(kSessionCookie) + "=";
  const std::size_t headers = request.get_header_value_count("Cookie");
  for (std::size_t i = 0; i < headers; ++i) {
    const std::string line = request.get_header_value("Cookie", i);
    std::size_t start = 0;
    while (start < line.size()) {
      // Cuts the header at each semicolon and skips the blanks before a name. In "a=1; b=2" the
      // first part ends at 3, the next starts at 4, and its name is found at 5. The prefix has to
      // match right there, so a cookie whose name merely ends in the session cookie's name is not
      // taken. The first match wins.
      std::size_t end = line.find(';', start);
      if (end == std::string::npos) end = line.size();
      std::size_t first = start;
      while (first < end && line[first] == ' ') ++first;
      if (line.compare(first, prefix.size(), prefix) == 0) {
        return line.substr(first + prefix.size(), end - first - prefix.size());
      }
      start = end + 1;
    }
  }
  return {};
}

// Runs each new connection on a pool thread, after the connection delay of the fault rules.
class ConnectionQueue final : public httplib::TaskQueue {
 public:
  ConnectionQueue(FaultBook& faults, StopSignal& stop, std::string scheme)
      : m_pool(kConnectionThreads), m_faults(faults), m_stop(stop), m_scheme(std::move(scheme)) {}

  void enqueue(std::function<void()> connection) override {
    // The delay is spent on the pool thread, so the accepting thread goes on taking other
    // connections. For https it comes before the TLS handshake, which is part of the connection's
    // task. The task still runs when a stop cuts the delay short, because it is what closes the
    // socket.
    m_pool.enqueue([this, connection = std::move(connection)] {
      const milliseconds delay = m_faults.ForConnection(m_scheme);
      if (delay.count() > 0) m_stop.WaitFor(delay);
      connection();
    });
  }
  void shutdown() override { m_pool.shutdown(); }

 private:
  httplib::ThreadPool m_pool;
  FaultBook& m_faults;
  StopSignal& m_stop;
  std::string m_scheme;
};

// Filled by position in many places, so the order of the fields matters. The outcome goes to the
// request log and is not sent to the client.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = kHtml;
  std::string setCookie;
  std::string outcome;
  std::string location;  // a redirect's target
};

constexpr const char* kJson = "application/json";

// The answers of the faults that stand for an API refusing a request.
Answer RestFaultAnswer(FaultKind fault, RequestKind kind) {
  const std::string domain = kind == RequestKind::BrowseItem ? "API_BROWSE" : "API_OFFER";
  switch (fault) {
    case FaultKind::ExpiredToken:
      // A token request carries no access token that could be expired, so this fault refuses its
      // grant with status 400. Other REST requests get 401, as for an access token that is no
      // longer valid.
      if (kind == RequestKind::OAuthToken) {
        return Answer{400,
                      R"({"error":"invalid_grant","error_description":"the provided authorization )"
                      R"(refresh token is invalid or was issued to another client"})",
                      kJson, "", "not_processed"};
      }
      return Answer{401,
                    RestErrorBody(kErrInvalidToken, "OAuth", "REQUEST",
                                  "Invalid access token. Check the value of the Authorization "
                                  "HTTP request header."),
                    kJson, "", "not_processed"};
    case FaultKind::TooManyRequests:
      return Answer{429,
                    RestErrorBody(kErrTooManyRequests, "ACCESS", "BUSINESS",
                                  "The request limit has been reached for the resource."),
                    kJson, "", "not_processed"};
    default:
      return Answer{500,
                    RestErrorBody(kErrInternal, domain, "APPLICATION",
                                  "There was a problem with an eBay internal system or process. "
                                  "Contact eBay developer support for assistance."),
                    kJson, "", "not_processed"};
  }
}

}  // namespace

// Holds what the listener threads work on. The clock is a reference and has to outlive the site.
// Handlers and connection queues reach the fault book, log and stop signal through this object, so
// those are declared before the servers and destroyed after them.
struct PracticeSite::Impl {
  Impl(Scenario s, PcClock& c, PracticeSiteOptions o)
      : scenario(std::move(s)), clock(c), options(std::move(o)) {
    for (const FaultRule& rule : scenario.faults) faults.Add(rule);
  }

  // The scenario's clock offset moves the site's own time, which decides when auctions end. Stamp
  // below leaves the offset out, so log times follow the PC clock and can differ from the times on
  // the pages.
  DateTime SiteNow() const { return SiteTimeFromUtc(clock.UtcNow() + scenario.clockOffset).time; }
  std::string Stamp() const { return UtcStamp(clock.UtcNow()); }

  void Start();
  void Stop();
  void StartListener(httplib::Server& server, int port, bool https, int& bound,
                     std::thread& thread);
  void Handle(bool https, const httplib::Request& request, httplib::Response& response);
  Answer Serve(RequestKind kind, const Query& query, const std::string& session,
               const std::string& path);
  Answer ServeBidForm(const Query& query, const std::string& session);
  Answer ServeConfirmation(const Query& query, const std::string& session);
  Answer ServeRest(const httplib::Request& request, RequestKind kind, const std::string& path,
                   const Query& query, std::string& logText);

  Scenario scenario;
  PcClock& clock;
  PracticeSiteOptions options;
  FaultBook faults;
  // Qualified because PracticeSite has a member function of the same name, which hides the type in
  // this scope.
  sandbox::RequestLog log;
  StopSignal stop;
  std::unique_ptr<AuctionHouse> house;
  std::unique_ptr<RestApi> rest;
  SelfSignedCertificate certificate;
  std::filesystem::path certificateFile;
  std::unique_ptr<httplib::Server> http;
  std::unique_ptr<httplib::SSLServer> https;
  std::unique_ptr<SntpResponder> sntp;
  std::thread httpThread;
  std::thread httpsThread;
  int httpPort = 0;
  int httpsPort = 0;
  int sntpPort = 0;
  bool started = false;
  bool stopped = false;
};

void PracticeSite::Impl::Start() {
  if (started) throw PracticeSiteError("the practice site was started before");
  started = true;

  // A client that hangs up must not end the process through SIGPIPE while a page is written.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) throw PracticeSiteError("cannot ignore SIGPIPE");

  const DateTime start = SiteNow();
  std::vector<Auction> auctions;
  for (const AuctionSpec& auctionSpec : scenario.auctions) {
    Auction auction{.item = auctionSpec.item,
                    .title = auctionSpec.title,
                    .end = start,
                    .price = auctionSpec.price,
                    .increment = auctionSpec.increment,
                    .longItem = auctionSpec.longItem,
                    .buyingOptions = auctionSpec.buyingOptions};
    if (const auto* absolute = std::get_if<DateTime>(&auctionSpec.end)) {
      auction.end = *absolute;
    } else {
      auction.end = start + DateTimeSpan(std::get<seconds>(auctionSpec.end).count());
    }
    if (auctionSpec.competitorMax) {
      auction.highBidder = kRivalBidder;
      auction.highMax = *auctionSpec.competitorMax;
      auction.bids = 1;
    }
    if (auctionSpec.lateBid) {
      auction.lateBidAt = auction.end - DateTimeSpan(auctionSpec.lateBid->beforeEnd.count());
      auction.lateBidMax = auctionSpec.lateBid->max;
    }
    if (auctionSpec.endsEarly) {
      const auto* absolute = std::get_if<DateTime>(&*auctionSpec.endsEarly);
      auction.endsEarlyAt =
          absolute != nullptr
              ? *absolute
              : start + DateTimeSpan(std::get<seconds>(*auctionSpec.endsEarly).count());
    }
    auctions.push_back(std::move(auction));
  }
  house = std::make_unique<AuctionHouse>(scenario.accounts, std::move(auctions));
  rest = std::make_unique<RestApi>(scenario.keysets, *house, clock, [this] { return SiteNow(); });

  // A site that made up a folder of its own would leave files where nobody looks for them.
  if (options.workFolder.empty()) {
    throw PracticeSiteError("no work folder given for the certificate and the request log");
  }
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(options.workFolder, error);
  std::filesystem::create_directories(folder, error);
  try {
    certificate = MakeSelfSignedCertificate(scenario.hosts.Played());
  } catch (const std::runtime_error& failure) {
    throw PracticeSiteError(failure.what());
  }
  certificateFile = folder / kCertificateFileName;
  {
    std::ofstream file(certificateFile, std::ios::binary | std::ios::trunc);
    file << certificate.pem;
    if (!file.flush()) {
      throw PracticeSiteError("cannot write the certificate " + certificateFile.string());
    }
  }
  if (options.writeLogFile) {
    try {
      log.OpenFile(folder / kLogFileName);
    } catch (const std::runtime_error& failure) {
      throw PracticeSiteError(failure.what());
    }
  }

  http = std::make_unique<httplib::Server>();
  https =
      std::make_unique<httplib::SSLServer>(certificate.certificate.get(), certificate.key.get());
  if (!https->is_valid()) throw PracticeSiteError("cannot set up TLS with the new certificate");
  StartListener(*http, options.httpPort, false, httpPort, httpThread);
  StartListener(*https, options.httpsPort, true, httpsPort, httpsThread);

  std::optional<PathDelay> path;
  if (scenario.sntpDelayMax.count() > 0) {
    if (!scenario.sntpDelaySeed) scenario.sntpDelaySeed = FreshSeed();
    path.emplace(scenario.sntpDelayMax, *scenario.sntpDelaySeed);
  }
  sntp = std::make_unique<SntpResponder>(clock, scenario.clockOffset + scenario.timeServerOffset,
                                         path, faults, log, stop, [this] { return Stamp(); });
  try {
    sntpPort = sntp->Start(options.sntpPort);
  } catch (const std::runtime_error& failure) {
    throw PracticeSiteError(failure.what());
  }
}

void PracticeSite::Impl::StartListener(httplib::Server& server, int port, bool secure, int& bound,
                                       std::thread& thread) {
  const std::string scheme = secure ? "https" : "http";
  server.set_tcp_nodelay(true);
  // Accepted sockets inherit TCP_NODELAY from the listening socket on Linux; set it there as
  // well, whatever the library does, since answers on reused connections otherwise wait for
  // the peer's delayed acknowledgement.
  server.set_socket_options([](socket_t socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  });
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(static_cast<time_t>(options.idleLimit.count()));
  server.set_read_timeout(30, 0);
  server.set_write_timeout(30, 0);
  server.new_task_queue = [this, scheme] { return new ConnectionQueue(faults, stop, scheme); };
  // The pre-routing handler runs before the library reads a request's body; a POST (the REST
  // APIs' forms and bids) goes on to the routing, which reads it first.
  server.set_pre_routing_handler(
      [this, secure](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST") return httplib::Server::HandlerResponse::Unhandled;
        Handle(secure, request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  server.Post(".*", [this, secure](const httplib::Request& request, httplib::Response& response) {
    Handle(secure, request, response);
  });
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else {
    bound = server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (bound <= 0) {
    throw PracticeSiteError("cannot listen for " + scheme +
                            " on 127.0.0.1:" + std::to_string(port) + " (in use?)");
  }
  thread = std::thread([&server] { server.listen_after_bind(); });
  // Stop only works on a server that runs; wait for it so that an early Stop cannot hang.
  for (int i = 0; i < 500 && !server.is_running(); ++i) {
    std::this_thread::sleep_for(milliseconds{10});
  }
}

void PracticeSite::Impl::Stop() {
  if (!started || stopped) return;
  stopped = true;
  // Has to come before the joins: a handler holding a request without a time limit returns only on
  // this signal, and the listener thread ends only after its pool threads have.
  stop.Trigger();
  if (http) http->stop();
  if (https) https->stop();
  // Threads that wait for the next request on a kept-alive connection would otherwise wait out
  // the keep-alive time-out.
  if (httpPort > 0) ShutDownConnectionsOn(httpPort);
  if (httpsPort > 0) ShutDownConnectionsOn(httpsPort);
  // Once both joins are done no handler is running, so the object they work on may be destroyed.
  if (httpThread.joinable()) httpThread.join();
  if (httpsThread.joinable()) httpsThread.join();
  if (sntp) sntp->Stop();
}

void PracticeSite::Impl::Handle(bool secure, const httplib::Request& request,
                                httplib::Response& response) {
  const std::string scheme = secure ? "https" : "http";
  const std::size_t mark = request.target.find('?');
  const std::string path = request.target.substr(0, mark);
  const std::string rawQuery = mark == std::string::npos ? "" : request.target.substr(mark + 1);
  const Query query(rawQuery);
  const std::string host = RequestHost(request);
  RequestKind kind = ClassifyRequest(scenario.hosts, secure, host, path, query);
  if (kind == RequestKind::Other && rest->IsAcceptUrl(scheme + "://" + host + path)) {
    kind = RequestKind::OAuthAccepted;
  }
  const bool restKind = IsRestKind(kind) || kind == RequestKind::OAuthAccepted;
  const std::string session = SessionCookie(request);

  // The confirmation's "pass" is a form value followed by the user ID, which may stay
  // readable; in every other request the password runs to the end of the query.
  RequestLogEntry entry{
      Stamp(),
      scheme,
      request.method,
      host,
      path,
      restKind ? MaskRestSecrets(rawQuery) : MaskPasswords(rawQuery, kind != RequestKind::Confirm),
      !session.empty(),
      std::string(RequestKindName(kind)),
      "",
      "",
      request.remote_port};

  const std::string faultItem =
      IsRestKind(kind) ? RestItemOf(RestRequest{kind, request.method, path, query, "", "", ""})
                       : query.Value("item");
  const FaultPlan plan = faults.ForRequest(kind, faultItem, scheme);
  if (plan.delay.count() > 0) {
    entry.fault = "delay";
    stop.WaitFor(plan.delay);
  }
  // Whether the fault planned for this answer is of the given kind.
  const auto spoiledBy = [&plan](FaultKind fault) {
    return plan.answer.has_value() && plan.answer->kind == fault;
  };
  if (plan.answer) entry.fault = FaultKindName(plan.answer->kind);

  Answer answer;
  if (spoiledBy(FaultKind::NoAnswer)) {
    // Logged on arrival, so that a test can see a request being held.
    entry.outcome = "not_processed";
    log.Add(std::move(entry));
    if (plan.answer->duration.count() > 0) {
      stop.WaitFor(plan.answer->duration);
    } else {
      stop.WaitUntilStopped();
    }
    ShutDownConnection(FindConnectionSocket(request.local_port, request.remote_port));
    // The connection is shut down: whatever the library still writes goes nowhere.
    response.set_content("", "text/plain");
    return;
  }
  if (spoiledBy(FaultKind::Endless)) {
    entry.outcome = "not_processed";
    log.Add(std::move(entry));
    std::string block;
    const std::string line = std::string(plan.answer->length, 'x') + "\n";
    while (block.size() < 16384) block += line;
    response.set_chunked_content_provider(
        kHtml, [this, block = std::move(block)](std::size_t, httplib::DataSink& sink) {
          // False (the connection is closed) once the client is gone or the site stops.
          return !stop.Stopped() && sink.write(block.data(), block.size());
        });
    return;
  }
  const bool restFault = spoiledBy(FaultKind::ExpiredToken) ||
                         spoiledBy(FaultKind::TooManyRequests) ||
                         (IsRestKind(kind) && spoiledBy(FaultKind::Http500));
  if (restFault && IsRestKind(kind)) {
    answer = RestFaultAnswer(plan.answer->kind, kind);
  } else if (spoiledBy(FaultKind::Http500) || restFault) {
    // The REST faults spoil a page request as a plain server error.
    answer = Answer{500, ServerErrorPage(), kHtml, "", "not_processed"};
  } else if (spoiledBy(FaultKind::Page)) {
    answer = Answer{200, plan.answer->text, kHtml, "", "not_processed"};
  } else if (spoiledBy(FaultKind::RefuseSignIn) &&
             (kind == RequestKind::SignIn || kind == RequestKind::CredentialsCheck)) {
    answer = Answer{200, SignInRefusedPage(), kHtml, "",
                    kind == RequestKind::SignIn ? "sign_in_refused" : "credentials_refused"};
  } else if (restKind) {
    std::string logText;
    answer = ServeRest(request, kind, path, query, logText);
    // The accept URL's query was logged (masked) as it came.
    if (IsRestKind(kind)) entry.query = std::move(logText);
  } else if (request.method != "GET" && request.method != "HEAD") {
    answer = Answer{405, MethodNotAllowedPage(), kHtml, "", "method_not_allowed"};
  } else {
    answer = Serve(kind, query, session, path);
  }
  if (spoiledBy(FaultKind::LongLines))
    answer.body = WithLongLines(answer.body, plan.answer->length);
  entry.outcome = answer.outcome;
  log.Add(std::move(entry));

  response.status = answer.status;
  // In the site's own clock, which ends the auctions, as a real site's servers date answers.
  response.set_header("Date", HttpDate(clock.UtcNow() + scenario.clockOffset));
  if (!answer.setCookie.empty()) response.set_header("Set-Cookie", answer.setCookie);
  if (!answer.location.empty()) response.set_header("Location", answer.location);
  if (spoiledBy(FaultKind::SetCookie)) response.set_header("Set-Cookie", plan.answer->text);
  if (spoiledBy(FaultKind::Trickle)) {
    const std::size_t step = std::max<std::size_t>(plan.answer->length, 1);
    const std::size_t length = answer.body.size();
    response.set_content_provider(
        length, answer.contentType,
        [this, body = std::move(answer.body), step, wait = plan.answer->duration](
            std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // A stopping site ends the page at once; the library then closes the connection.
          if (!stop.WaitFor(wait)) return false;
          sink.write(body.data() + offset, std::min(step, body.size() - offset));
          return true;
        });
    return;
  }
  if (spoiledBy(FaultKind::Reset)) {
    const std::size_t sent = plan.answer->length > 0 && plan.answer->length < answer.body.size()
                                 ? plan.answer->length
                                 : answer.body.size() / 2;
    const std::size_t length = answer.body.size();
    response.set_content_provider(
        length, answer.contentType,
        [body = std::move(answer.body), sent](std::size_t, std::size_t, httplib::DataSink& sink) {
          sink.write(body.data(), sent);
          return false;  // the library closes the connection mid-page
        });
    return;
  }
  response.set_content(answer.body, answer.contentType);
}

Answer PracticeSite::Impl::Serve(RequestKind kind, const Query& query, const std::string& session,
                                 const std::string& path) {
  const SiteHosts& hosts = scenario.hosts;
  // Brings the auctions up to the present site time, so that the pages below show what has fallen
  // due since the last request.
  house->Advance(SiteNow());
  switch (kind) {
    case RequestKind::Probe:
      return Answer{200, HomePage(hosts), kHtml, "", "probe"};
    case RequestKind::Home:
      return Answer{200, HomePage(hosts), kHtml, "", "home"};
    case RequestKind::ItemView: {
      const std::string item = query.Value("item");
      // The classic pages know only the ten-digit numbers.
      if (const auto auction = house->Find(item); auction && auction->item == item) {
        return Answer{200, ItemPage(*auction, hosts, SiteNow()), kHtml, "", "item_page"};
      }
      return Answer{200, InvalidItemPage(item), kHtml, "", "invalid_item"};
    }
    case RequestKind::CredentialsCheck:
      // Checks the password without opening a session: the page is the same as after a sign-in,
      // but no cookie is sent.
      if (house->CheckCredentials(query.Value("userid"), query.Value("pass"))) {
        return Answer{200, SignedInPage(query.Value("userid")), kHtml, "", "credentials_ok"};
      }
      return Answer{200, SignInRefusedPage(), kHtml, "", "credentials_refused"};
    case RequestKind::SignInPage:
      return Answer{200, SignInPage(hosts), kHtml, "", "sign_in_page"};
    case RequestKind::SignIn: {
      const std::string user = query.Value("userid");
      if (const auto id = house->SignIn(user, query.Value("pass"))) {
        // The Domain attribute makes the browser send the cookie to the other hosts under that
        // domain too. Without it, a session opened on the sign-in host would be unknown to the bid
        // host.
        const std::string cookie =
            std::string(kSessionCookie) + "=" + *id + "; Domain=" + hosts.cookieDomain + "; Path=/";
        return Answer{200, SignedInPage(user), kHtml, cookie, "signed_in"};
      }
      return Answer{200, SignInRefusedPage(), kHtml, "", "sign_in_refused"};
    }
    case RequestKind::BidForm:
      return ServeBidForm(query, session);
    case RequestKind::Confirm:
      return ServeConfirmation(query, session);
    case RequestKind::Version:
      if (scenario.versionFile)
        return Answer{200, *scenario.versionFile, "text/plain", "", "version"};
      return Answer{404, NotFoundPage(path), kHtml, "", "version_missing"};
    default:  // time server, REST kinds (ServeRest) and anything else
      break;
  }
  return Answer{404, NotFoundPage(path), kHtml, "", "not_found"};
}

Answer PracticeSite::Impl::ServeRest(const httplib::Request& request, RequestKind kind,
                                     const std::string& path, const Query& query,
                                     std::string& logText) {
  if (kind == RequestKind::OAuthAccepted) {
    return Answer{200,
                  "<!DOCTYPE html>\n<html><head><title>Application access granted</title>\n"
                  "<meta charset=\"utf-8\"></head>\n<body>\n<p>Copy the address of this "
                  "page into the program that asked for access.</p>\n</body></html>\n",
                  kHtml, "", "oauth_accepted"};
  }
  // The body is filled only for POST, because other methods are handled before the library reads
  // one.
  const RestRequest restRequest{kind,
                                request.method,
                                path,
                                query,
                                request.get_header_value("Authorization"),
                                request.get_header_value("Content-Type"),
                                request.body};
  RestAnswer answer = rest->Serve(restRequest);
  logText = std::move(answer.logText);
  return Answer{answer.status,
                std::move(answer.body),
                std::move(answer.contentType),
                "",
                std::move(answer.outcome),
                std::move(answer.location)};
}

Answer PracticeSite::Impl::ServeBidForm(const Query& query, const std::string& session) {
  // The page is built from this result alone and not from a second look at the house, so it shows
  // the auction as it was judged even if another thread bids meanwhile. Refusals also have status
  // 200; the client tells them apart by the markers in the page.
  const BidResult result =
      house->OpenBidForm(session, query.Value("item"), query.Value("maxbid"), SiteNow());
  std::string page;
  switch (result.outcome) {
    case BidOutcome::FormShown:
      page = BidFormPage(result.auction, result.maxBid, result.form);
      break;
    case BidOutcome::BelowMinimum:
      page = BelowMinimumPage(result.auction, result.maxBid, result.minimum);
      break;
    case BidOutcome::Ended:
      page = AuctionEndedPage(result.auction);
      break;
    case BidOutcome::UnknownItem:
      page = InvalidItemPage(query.Value("item"));
      break;
    case BidOutcome::BadAmount:
      page = PageParseErrorPage();
      break;
    default:
      page = AuthenticationErrorPage();
      break;
  }
  return Answer{200, page, kHtml, "", std::string(BidOutcomeName(result.outcome))};
}

Answer PracticeSite::Impl::ServeConfirmation(const Query& query, const std::string& session) {
  // Filled by position from values of one type, so two swapped entries would still compile.
  const Confirmation request{query.Value("uiid"), query.Value("key"),    query.Value("pass"),
                             query.Value("item"), query.Value("maxbid"), query.Value("user")};
  const BidResult result = house->Confirm(session, request, SiteNow());
  std::string page;
  switch (result.outcome) {
    case BidOutcome::HighBidder:
      page = HighBidderPage(result.auction, result.maxBid);
      break;
    case BidOutcome::Outbid:
    // A maximum that was enough for the form can be too low by now, because the price may have
    // risen in between. At this step that is answered as outbid, not with the page the form step
    // uses.
    case BidOutcome::BelowMinimum:
      page = OutbidPage(result.auction, result.maxBid, result.minimum);
      break;
    case BidOutcome::Ended:
      page = AuctionEndedPage(result.auction);
      break;
    case BidOutcome::FormMismatch:
      page = PageParseErrorPage();
      break;
    case BidOutcome::UserMismatch:
      page = UserIdErrorPage();
      break;
    // Outcomes without a case of their own get the sign-in error, a session that is not accepted
    // among them.
    default:
      page = AuthenticationErrorPage();
      break;
  }
  return Answer{200, page, kHtml, "", std::string(BidOutcomeName(result.outcome))};
}

PracticeSite::PracticeSite(Scenario scenario, PcClock& clock, PracticeSiteOptions options)
    : m_impl(std::make_unique<Impl>(std::move(scenario), clock, std::move(options))) {}

// Destroying a thread that was not joined would end the process, so the listeners are stopped
// before the members go.
PracticeSite::~PracticeSite() { Stop(); }

void PracticeSite::Start() {
  try {
    m_impl->Start();
  } catch (...) {
    // A start can fail with one listener already running, for instance when the https port is in
    // use. Stopping here joins that thread before the caller sees the exception.
    m_impl->Stop();
    throw;
  }
}

void PracticeSite::Stop() { m_impl->Stop(); }
int PracticeSite::HttpPort() const { return m_impl->httpPort; }
int PracticeSite::HttpsPort() const { return m_impl->httpsPort; }
int PracticeSite::SntpPort() const { return m_impl->sntpPort; }
std::filesystem::path PracticeSite::CertificateFile() const { return m_impl->certificateFile; }
std::vector<RequestLogEntry> PracticeSite::RequestLog() const { return m_impl->log.Entries(); }
// Works before and during a run; the rule joins those the scenario brought.
void PracticeSite::AddFault(FaultRule rule) { m_impl->faults.Add(std::move(rule)); }
void PracticeSite::RevokeTokens() {
  if (m_impl->rest) m_impl->rest->RevokeTokens();
}
DateTime PracticeSite::SiteNow() const { return m_impl->SiteNow(); }
const Scenario& PracticeSite::GetScenario() const { return m_impl->scenario; }

std::optional<Auction> PracticeSite::FindAuction(const std::string& item) const {
  if (!m_impl->house) return std::nullopt;
  // Brings the auctions up to date first, so the caller sees the present state even when no
  // request has come in for a while.
  m_impl->house->Advance(m_impl->SiteNow());
  return m_impl->house->Find(item);
}

std::map<std::string, std::string> PracticeSite::Environment() const {
  const SiteHosts& hosts = m_impl->scenario.hosts;
  std::string connectTo;
  for (const std::string& host : hosts.Played()) {
    if (!connectTo.empty()) connectTo += ",";
    connectTo.append(host).append(":80:127.0.0.1:").append(std::to_string(m_impl->httpPort));
    connectTo.append(",").append(host).append(":443:127.0.0.1:");
    connectTo.append(std::to_string(m_impl->httpsPort));
  }
  return {
      {"KESTRIM_EBAY_ITEM_HOST", hosts.item},
      {"KESTRIM_EBAY_SIGN_IN_HOST", hosts.signIn},
      {"KESTRIM_EBAY_BID_HOST", hosts.bid},
      {"KESTRIM_EBAY_HOME_ADDRESS", hosts.homeAddress},
      {"KESTRIM_TIME_SERVER_HOST", "127.0.0.1:" + std::to_string(m_impl->sntpPort)},
      {"KESTRIM_VERSION_FILE_URL", "http://" + hosts.version + "/version.txt"},
      {"KESTRIM_UPDATE_WEB_ADDRESS", "http://" + hosts.version + "/"},
      {"KESTRIM_CA_FILE", m_impl->certificateFile.string()},
      {"KESTRIM_CONNECT_TO", connectTo},
      {"KESTRIM_EBAY_API_HOST", hosts.api},
      {"KESTRIM_EBAY_AUTH_HOST", hosts.auth},
  };
}

// Refers to the map instead of copying it, so the map must outlive the returned function and the
// pointers it hands out. A missing name gives null, as getenv does, which keeps it distinct from
// an empty value.
std::function<const char*(const char*)> EnvironmentLookup(
    const std::map<std::string, std::string>& variables) {
  return [&variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

}  // namespace kestrim::sandbox
