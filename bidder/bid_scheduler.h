#pragma once
// The bidder's engine, one pass per idle call of the window. Three modes:
//   Load      reload the list, choose the auction that ends first, set the wake timer;
//   Watch     show the list and the countdown until less than four minutes remain;
//   Countdown watch the last minutes without pausing and fire the bid at the lead time.
// Runs on the window's thread only; a pass may block for the site clock or the placement.

#include <string>

#include "bid_list.h"
#include "bidder_context.h"
#include "common/network_retry.h"
#include "connection_warm_up.h"

namespace kestrim::bidder {

enum class SchedulerMode { Load, Watch, Countdown };

inline constexpr long kStoppedIdleThreshold = 5000;
inline constexpr const char* kNoConnectionMessage = "unable to connect to internet";
inline constexpr const char* kNoItemMessage = "NO ITEM TO BID ON";
// bid.txt could not be read at the first load (the bid-entry program's words for the same).
inline constexpr const char* kUnreadableListMessage = "UNABLE TO READ BID LIST";
// Added to the status line when bid.txt could not be rewritten after an attempt.
inline constexpr const char* kListNotSavedSuffix = " - BID LIST NOT SAVED";
// How many seconds before the fire second the placement's connections are opened, on a thread
// of their own (ConnectionWarmUp), so that the bid does not wait for new connections and a TLS
// handshake.
inline constexpr int kConnectionWarmUpSeconds = 10;

class BidScheduler {
 public:
  BidScheduler(BidderContext& context, BidderFields& fields, BidderView& view);

  // One pass, given the idle count of the window's loop.
  void Pass(long idleCount);

  void SetIdleThreshold(long threshold) { m_idleThreshold = threshold; }
  long IdleThreshold() const { return m_idleThreshold; }
  SchedulerMode Mode() const { return m_mode; }
  bool Stopped() const { return m_stopped; }
  bool Reloaded() const { return m_reloaded; }
  BidList& List() { return m_list; }
  NetworkRetry& Retry() { return m_retry; }
  const ConnectionWarmUp& WarmUp() const { return m_warmUp; }

 private:
  void LoadPass();
  void WatchPass();
  void CountdownPass();
  void ReportOutcome(int result);
  void FinishSlot();
  void Stop(const char* message);
  void ShowParts(DateTimeSpan span);
  DateTimeSpan Remaining();
  void ShowAndUpdate();
  void EndPassWithFlush();

  BidderContext& m_context;
  BidderFields& m_fields;
  BidderView& m_view;
  BidList m_list;
  NetworkRetry m_retry;

  SchedulerMode m_mode = SchedulerMode::Load;
  bool m_stopped = false;
  bool m_reloaded = false;
  long m_idleThreshold = 0;
  DateTime m_watchStart;
  DateTime m_chosenEnd;  // in site time, to re-base the countdown at the switch
  std::string m_bidAmount;
  bool m_connectionsWarm = false;                     // for the chosen slot
  ConnectionWarmUp m_warmUp{m_context.services.web};  // declared last: abandoned first
};

}  // namespace kestrim::bidder
