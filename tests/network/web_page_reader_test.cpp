// The web page reader against scripted servers on 127.0.0.1: how answers are cut into
// pieces, that pieces arrive while the body still streams in, and how failures reach the
// caller.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "common/web_client_factory.h"
#include "platform/net/curl_web_client.h"
#include "scripted_http_server.h"

namespace kestrim {
namespace {

using testing::HttpAnswer;
using testing::ScriptedHttpServer;

// Short enough that a silent server costs the test a second or two, not a quarter minute.
constexpr std::chrono::milliseconds kTestStall{500};

// The short stall time-out lets silent servers fail quickly. Tests about the deadline, the cap or
// dropping an answer build their own client, so that this limit cannot be what ends the transfer.
CurlWebClient TestClient() {
  return CurlWebClient({.agentName = "KESTRIM TEST", .stallTimeout = kTestStall});
}

// Reads until ReadPiece returns false, which is the normal end. A failed transfer leaves by
// InternetError instead and takes the pieces gathered so far with it, so the failure tests run
// their own loop.
std::vector<std::string> ReadAllPieces(WebAnswer& answer) {
  std::vector<std::string> pieces;
  std::string piece;
  while (answer.ReadPiece(piece)) pieces.push_back(piece);
  return pieces;
}

// A piece ends after a line feed or at 1023 characters, whichever comes first, and carriage
// returns are removed before counting. How the network split the bytes must not show in the
// pieces.
TEST(WebPageReader, answers_are_cut_into_pieces_by_line_feed_and_length) {
  const std::string a1022(1022, 'a');
  const std::string a1023(1023, 'a');
  const std::string x1020(1020, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> sends;  // the body, as the server sends it
    std::vector<std::string> pieces;
    const char* cutMarker = nullptr;  // a marker that a piece boundary cuts in two
  };
  // The long cases sit on the limit: 2050 characters give 1023 + 1023 + 4, and 1022 plus a line
  // feed is exactly 1023, so no empty or lone line-feed piece may follow. In the marker case 1020
  // + 3 fills the first piece, which leaves "MAR" at its end and "KER" at the start of the next.
  const Case cases[] = {
      {.name = "line feed ends a piece and stays in it",
       .sends = {"first line\nsecond line\n"},
       .pieces = {"first line\n", "second line\n"}},
      {.name = "carriage returns are dropped",
       .sends = {"<html>\r\n<body>\r\n", "one\rtwo\n"},
       .pieces = {"<html>\n", "<body>\n", "onetwo\n"}},
      {.name = "last line without line feed", .sends = {"a\nend"}, .pieces = {"a\n", "end"}},
      {.name = "empty body has no piece", .sends = {""}, .pieces = {}},
      {.name = "1023 characters end a piece", .sends = {a1023 + "b\n"}, .pieces = {a1023, "b\n"}},
      {.name = "a long line arrives in several pieces",
       .sends = {std::string(2050, 'c')},
       .pieces = {std::string(1023, 'c'), std::string(1023, 'c'), "cccc"}},
      {.name = "line feed as the 1023rd character",
       .sends = {a1022 + "\nnext\n"},
       .pieces = {a1022 + "\n", "next\n"}},
      {.name = "carriage returns do not count toward the length",
       .sends = {a1022 + "\r\n"},
       .pieces = {a1022 + "\n"}},
      {.name = "marker cut by a piece boundary",
       .sends = {x1020 + "MARKER\n"},
       .pieces = {x1020 + "MAR", "KER\n"},
       .cutMarker = "MARKER"},
      {.name = "a piece spans what the network delivered separately",
       .sends = {"par", "tial", " line\n"},
       .pieces = {"partial line\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (const std::string& part : c.sends) body += part;
    ScriptedHttpServer server([&](ScriptedHttpServer::Connection& connection) {
      const std::string answer = HttpAnswer(body);
      // The body is the tail of the answer, so cutting its length off leaves the head. The body
      // then goes out in separate sends; the expected pieces hold even if the network joins them
      // again.
      connection.Send(answer.substr(0, answer.size() - body.size()));
      for (const std::string& part : c.sends) connection.Send(part);
    });
    CurlWebClient client = TestClient();
    const auto answer = client.OpenUrl(server.Url());
    const std::vector<std::string> pieces = ReadAllPieces(*answer);
    EXPECT_EQ(pieces, c.pieces);
    if (c.cutMarker != nullptr) {
      // Shows what a caller has to reckon with: a search within single pieces misses text that
      // spans two of them.
      for (const std::string& piece : pieces) {
        EXPECT_EQ(piece.find(c.cutMarker), std::string::npos) << piece;
      }
    }
    std::string after = "untouched";
    EXPECT_FALSE(answer->ReadPiece(after)) << "no more stays no more";
  }
}

TEST(WebPageReader, chunked_answer_is_read_as_its_decoded_body) {
  ScriptedHttpServer server([](ScriptedHttpServer::Connection& connection) {
    // The chunks hold 6 bytes, "hello ", and 7 bytes, "world" with CR LF; the zero chunk ends the
    // body. Chunk borders do not end a piece, and the carriage return is dropped, so one line
    // comes out.
    connection.Send(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        "6\r\nhello \r\n7\r\nworld\r\n\r\n0\r\n\r\n");
  });
  CurlWebClient client = TestClient();
  const auto answer = client.OpenUrl(server.Url());
  EXPECT_EQ(ReadAllPieces(*answer), (std::vector<std::string>{"hello world\n"}));
}

TEST(WebPageReader, redirect_is_followed_and_error_status_is_read_like_any_answer) {
  ScriptedHttpServer server([](ScriptedHttpServer::Connection& connection) {
    // The first path only redirects; the second answers 404 with a body. An HTTP error status is
    // no InternetError: the caller gets the body and has to judge it by its content.
    if (connection.Path() == "/") {
      connection.Send(
          "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n"
          "Connection: close\r\n\r\n");
    } else {
      connection.Send(HttpAnswer("not here\n", "404 Not Found"));
    }
  });
  CurlWebClient client = TestClient();
  const auto answer = client.OpenUrl(server.Url());
  EXPECT_EQ(ReadAllPieces(*answer), (std::vector<std::string>{"not here\n"}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this compares the request
  // line.
  EXPECT_EQ(requests[1].rfind("GET /moved HTTP/1.1\r\n", 0), 0u) << requests[1];
}

TEST(WebPageReader, pieces_arrive_while_the_rest_of_the_body_is_held_back) {
  // Both this and the flag are declared before the server, so they outlive it and its script can
  // still use them.
  std::promise<void> release;
  std::atomic<bool> restSent{false};
  const std::string first = "first line\n";
  const std::string rest = "second line\n";
  ScriptedHttpServer server([&](ScriptedHttpServer::Connection& connection) {
    const std::string answer = HttpAnswer(first + rest);
    // The head announces the full length but the second line is held back, so the client knows
    // that more is to come while it hands out the first.
    connection.Send(answer.substr(0, answer.size() - rest.size()));
    // Far longer than the client's stall time-out: a reader that waited for the whole
    // body would fail before this gives up.
    release.get_future().wait_for(std::chrono::seconds(30));
    // Raised before the send, so the reader cannot hold any of the second line while the flag is
    // still down.
    restSent = true;
    connection.Send(rest);
  });
  CurlWebClient client = TestClient();
  const auto answer = client.OpenUrl(server.Url());
  std::string piece;
  ASSERT_TRUE(answer->ReadPiece(piece));
  EXPECT_EQ(piece, first);
  // The first piece is already in hand here, which proves that it did not wait for the end of the
  // body.
  EXPECT_FALSE(restSent);
  // Only now may the script go on. The next read then has to pick the same transfer up again.
  release.set_value();
  ASSERT_TRUE(answer->ReadPiece(piece));
  EXPECT_EQ(piece, rest);
  EXPECT_FALSE(answer->ReadPiece(piece));
}

TEST(WebPageReader, dropping_the_answer_early_ends_the_transfer) {
  // Carries the script's finding back to the test: true if the client closed the connection within
  // 20 seconds.
  std::promise<bool> clientClosed;
  ScriptedHttpServer server([&](ScriptedHttpServer::Connection& connection) {
    // The announced length is far more than is sent, so the transfer cannot finish by itself.
    connection.Send(
        "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"
        "the one line the reader wants\n");
    clientClosed.set_value(connection.HoldUntilClientCloses(std::chrono::seconds(20)));
  });
  // Without the short test stall, so that a time-out is not mistaken for the effect of dropping
  // the answer.
  CurlWebClient client({.agentName = "KESTRIM TEST"});
  {
    // The inner scope destroys the answer while the client lives on, so the close must come from
    // the answer going away and not from the client.
    const auto answer = client.OpenUrl(server.Url());
    std::string piece;
    ASSERT_TRUE(answer->ReadPiece(piece));
    EXPECT_EQ(piece, "the one line the reader wants\n");
  }
  EXPECT_TRUE(clientClosed.get_future().get());
}

// Errors come out at two places. Whatever goes wrong before the head is complete is thrown by
// OpenUrl, later trouble by ReadPiece, and callers have to be ready for both.
TEST(WebPageReader, failures_reach_the_caller_with_code_and_text) {
  enum class FailsAt { kOpen, kRead };
  struct Case {
    const char* name;
    ScriptedHttpServer::Script script;  // empty: nothing listens on the port
    FailsAt failsAt;
    CURLcode code;
    std::vector<std::string> piecesBefore = {};
  };
  // Complete lines received before a break are still delivered. The unfinished "partial li" is
  // not: an unterminated tail becomes a piece only when the body ends properly.
  const Case cases[] = {
      {.name = "refused port", .failsAt = FailsAt::kOpen, .code = CURLE_COULDNT_CONNECT},
      {.name = "connection closed before any answer",
       .script = [](ScriptedHttpServer::Connection&) {},
       .failsAt = FailsAt::kOpen,
       .code = CURLE_GOT_NOTHING},
      {.name = "silent server",
       .script = [](ScriptedHttpServer::Connection& c) { c.HoldUntilClientCloses(); },
       .failsAt = FailsAt::kOpen,
       .code = CURLE_OPERATION_TIMEDOUT},
      {.name = "connection closed mid-body",
       .script =
           [](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nwhole line\npartial li");
           },
       .failsAt = FailsAt::kRead,
       .code = CURLE_PARTIAL_FILE,
       .piecesBefore = {"whole line\n"}},
      {.name = "server silent mid-body",
       .script =
           [](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nwhole line\n");
             c.HoldUntilClientCloses();
           },
       .failsAt = FailsAt::kRead,
       .code = CURLE_OPERATION_TIMEDOUT,
       .piecesBefore = {"whole line\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Optional because the refused case must have no server at all; its URL keeps the unused port.
    std::optional<ScriptedHttpServer> server;
    std::string url = "http://127.0.0.1:" + std::to_string(testing::UnusedTcpPort()) + "/";
    if (c.script) {
      server.emplace(c.script);
      url = server->Url();
    }
    CurlWebClient client = TestClient();
    // Declared outside the try so that the pieces read before the error can still be checked after
    // it.
    std::vector<std::string> pieces;
    try {
      const auto answer = client.OpenUrl(url);
      // Reached only if opening succeeded, so it reports the cases that should have failed
      // earlier.
      EXPECT_EQ(c.failsAt, FailsAt::kRead) << "opened although it should fail";
      std::string piece;
      while (answer->ReadPiece(piece)) pieces.push_back(piece);
      ADD_FAILURE() << "read to the end without an error";
    } catch (const InternetError& error) {
      EXPECT_EQ(error.Code(), c.code) << error.Text();
      EXPECT_FALSE(error.Text().empty());
    }
    // Also catches a failure that comes too early: an error already thrown on opening would leave
    // the mid-body cases without their first line.
    EXPECT_EQ(pieces, c.piecesBefore);
  }
}

// Sends `bytes` every `interval` until the client goes away (or a minute has passed).
void Trickle(ScriptedHttpServer::Connection& c, std::string_view bytes,
             std::chrono::milliseconds interval) {
  // The limit ends the script even if the client never hangs up, so a broken deadline fails the
  // test instead of blocking it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // A failed send means that the client has gone, which is the normal way out.
  while (c.Send(bytes) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(interval);
  }
}

// Sends `line` again and again as fast as the client takes it, until the client goes away.
void Endless(ScriptedHttpServer::Connection& c, std::string_view line) {
  // Whole lines are gathered to at least 16384 bytes, so large sends reach the cap fast and header
  // lines stay well formed.
  std::string block;
  while (block.size() < 16384) block += line;
  // The count is a backstop: 100000 blocks are over 1.6 GB, far beyond the cap under test.
  for (int sent = 0; sent < 100000 && c.Send(block); ++sent) {
  }
}

// A server that keeps sending never trips a stall time-out, so two other limits are needed: a
// deadline for the whole request and a cap on the bytes taken. Each applies to the headers as well
// as to the body.
TEST(WebPageReader, trickling_and_endless_answers_fail_within_the_deadline_and_the_cap) {
  using std::chrono::milliseconds;
  constexpr std::size_t kCap = std::size_t{64} * 1024;
  constexpr milliseconds kTick{20};
  enum class FailsAt { kOpen, kRead };
  struct Case {
    const char* name;
    ScriptedHttpServer::Script script;
    FailsAt failsAt;
    CURLcode code;
    // At one tick every 20 ms, 400 ms allow about 20 sends of at most 13 bytes, far below the cap,
    // so only the deadline can end a trickle. The endless cases raise it to a minute so that only
    // the cap can.
    milliseconds deadline{400};
    // Tests that the earlier of the two ends wins: the caller's 400 ms against the client's
    // minute.
    bool endEarly = false;  // the caller's own end falls before the deadline
  };
  const Case cases[] = {
      {.name = "one header line at a time, never the blank line",
       .script =
           [&](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\n");
             Trickle(c, "X-Filler: x\r\n", kTick);
           },
       .failsAt = FailsAt::kOpen,
       .code = CURLE_OPERATION_TIMEDOUT},
      {.name = "one body byte at a time",
       .script =
           [&](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst\n");
             Trickle(c, "x", kTick);
           },
       .failsAt = FailsAt::kRead,
       .code = CURLE_OPERATION_TIMEDOUT},
      {.name = "the caller's end before the client's deadline",
       .script =
           [&](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst\n");
             Trickle(c, "x", kTick);
           },
       .failsAt = FailsAt::kRead,
       .code = CURLE_OPERATION_TIMEDOUT,
       .deadline = milliseconds{60000},
       .endEarly = true},
      {.name = "endless body",
       .script =
           [](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
             Endless(c, "no marker on this line\n");
           },
       .failsAt = FailsAt::kRead,
       .code = CURLE_FILESIZE_EXCEEDED,
       .deadline = milliseconds{60000}},
      {.name = "endless headers",
       .script =
           [](ScriptedHttpServer::Connection& c) {
             c.Send("HTTP/1.1 200 OK\r\n");
             Endless(c, "X-Filler: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n");
           },
       .failsAt = FailsAt::kOpen,
       .code = CURLE_FILESIZE_EXCEEDED,
       .deadline = milliseconds{60000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server(c.script);
    // The stall limit stays far off: only the deadline or the cap may end these requests.
    CurlWebClient client({.agentName = "KESTRIM TEST",
                          .stallTimeout = milliseconds{60000},
                          .requestDeadline = c.deadline,
                          .answerCap = kCap});
    std::size_t bodyBytes = 0;
    try {
      // The largest time point stands for a caller without an end of its own, which leaves the
      // client's deadline in charge.
      const auto end = c.endEarly ? std::chrono::steady_clock::now() + milliseconds{400}
                                  : std::chrono::steady_clock::time_point::max();
      const auto answer = client.OpenUrlBefore(server.Url(), end);
      EXPECT_EQ(c.failsAt, FailsAt::kRead) << "opened although it should fail";
      std::string piece;
      while (answer->ReadPiece(piece)) bodyBytes += piece.size();
      ADD_FAILURE() << "read to the end without an error";
    } catch (const InternetError& error) {
      EXPECT_EQ(error.Code(), c.code) << error.Text();
      EXPECT_FALSE(error.Text().empty());
    }
    // The cap also bounds what was handed out before the error, not just what ends the transfer.
    // With endless headers the count stays 0.
    EXPECT_LE(bodyBytes, kCap);
  }
}

TEST(WebPageReader, programs_client_names_itself_and_follows_the_connect_to_routes) {
  ScriptedHttpServer server([](ScriptedHttpServer::Connection& connection) {
    connection.Send(HttpAnswer("item page\n"));
  });
  Settings settings;
  // The route is given as host:port:target host:target port. It changes only where the connection
  // goes, so the made-up name needs no lookup and the URL stays as it is.
  settings.connectTo = {"item.kestrim.test:80:127.0.0.1:" + std::to_string(server.Port())};
  const auto client = MakeWebClient(Program::Bidder, settings);
  const auto answer = client->OpenUrl("http://item.kestrim.test/");
  EXPECT_EQ(ReadAllPieces(*answer), (std::vector<std::string>{"item page\n"}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET / HTTP/1.1\r\n", 0), 0u) << requests[0];
  // The Host header must still carry the name from the URL, not the address the route led to.
  EXPECT_NE(requests[0].find("\r\nHost: item.kestrim.test\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\nUser-Agent: KESTRIM BIDDER\r\n"), std::string::npos);
}

TEST(WebPageReader, proxy_named_in_the_environment_carries_the_request) {
  ScriptedHttpServer proxy([](ScriptedHttpServer::Connection& connection) {
    connection.Send(HttpAnswer("through the proxy\n"));
  });
  ::setenv("http_proxy", proxy.Url().c_str(), 1);
  // Created while the variable is set, with nothing about a proxy in its own options, so the
  // environment is the only source for it.
  CurlWebClient client = TestClient();
  std::vector<std::string> pieces;
  // An error is caught here so that the variable is removed in any case; left behind, it would
  // send the requests of later tests to a proxy that no longer exists.
  try {
    pieces = ReadAllPieces(*client.OpenUrl("http://item.kestrim.test/page"));
  } catch (const InternetError& error) {
    ADD_FAILURE() << error.Text();
  }
  ::unsetenv("http_proxy");
  EXPECT_EQ(pieces, (std::vector<std::string>{"through the proxy\n"}));
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The full URL in the request line is the form used towards a proxy; a direct request would name
  // only the path.
  EXPECT_EQ(requests[0].rfind("GET http://item.kestrim.test/page HTTP/1.1\r\n", 0), 0u)
      << requests[0];
}

TEST(WebPageReader, date_header_is_the_final_answers_own) {
  struct Case {
    const char* name;
    std::string finalHead;  // the headers of the answer after the redirect
    std::string date;
  };
  // The redirect carries a date one second earlier than the first case's final one, so a mix-up
  // shows. Where the final answer has none, the redirect's must be forgotten and not passed on.
  // Values longer than 64 characters are cut to that length.
  const Case cases[] = {
      {.name = "the final answer's, not the redirect's",
       .finalHead = "Date: Mon, 15 Jun 2026 18:00:44 GMT\r\n",
       .date = "Mon, 15 Jun 2026 18:00:44 GMT"},
      {.name = "any case of the name, blanks around the value dropped",
       .finalHead = "dATE:   Tue, 16 Jun 2026 01:02:03 GMT \r\n",
       .date = "Tue, 16 Jun 2026 01:02:03 GMT"},
      {.name = "none on the final answer: none at all", .finalHead = "", .date = ""},
      {.name = "an overlong value is cut",
       .finalHead = "Date: " + std::string(200, 'x') + "\r\n",
       .date = std::string(64, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server([&c](ScriptedHttpServer::Connection& connection) {
      if (connection.Path() == "/") {
        connection.Send(
            "HTTP/1.1 302 Found\r\nDate: Mon, 15 Jun 2026 18:00:43 GMT\r\nLocation: /moved\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
      } else {
        connection.Send("HTTP/1.1 200 OK\r\n" + c.finalHead +
                        "Content-Length: 3\r\nConnection: close\r\n\r\nok\n");
      }
    });
    CurlWebClient client = TestClient();
    const auto answer = client.OpenUrl(server.Url());
    // Read before any piece: the header is there as soon as the answer is open.
    EXPECT_EQ(answer->DateHeader(), c.date);
    EXPECT_EQ(ReadAllPieces(*answer), (std::vector<std::string>{"ok\n"}));
  }
}

}  // namespace
}  // namespace kestrim
