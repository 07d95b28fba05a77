// A network battle's state traffic: 20 player's tanks driving in columns and 40 soldiers walking
// on the demo level's ground (battle_world.h), the source of the battle (object mode 2), packed
// ten times a second into state packets as the host's network object sends them (each record
// coded against the last two, each packet deflated against the packets before it; the names and
// whole records in the first packet alone, as when no player drops out of step), and unpacked
// into a second world of the same units that follows (mode 1).
//
// For 2 to 8 players: the bytes per second each player receives, the same records as raw bytes
// (what sending every record whole would cost), the host's CPU per network tick (packing, coding
// and deflating; the packet goes to each player as the same bytes), the host's upload for all
// players, and a player's CPU to take a packet. The goal is at most 32,000 bytes a second per
// player. After the run the largest distance between a unit in the two worlds is printed: the
// follower shows the source.
//
// Beside the packets sent, the same records of every packet are coded in other ways and printed
// as bytes a second, so that a coder is chosen by measurement: the records whole, deflated whole,
// their XOR with the records before deflated, the delta coder alone, the delta coder deflated, and
// the record coder against the prediction from the last two records deflated, alone and against
// the packets before (what is sent), and which parts of the tanks' records the prediction misses, and each kind of
// object's records coded as sent and deflated apart. Then what one more packet holds, by kind of object.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle_world.h"
#include "bench_cpu_time.h"
#include "bench_scratch.h"
#include "net/t_game_packet.h"
#include "net/t_state_delta.h"
#include "net/t_state_receiver.h"
#include "net/t_state_sender.h"

namespace {

using bench::CpuSeconds;
using physic_fakes::t_battle_world;

constexpr int TANKS = 20;
constexpr int SOLDIERS = 40;
constexpr int TICKS_PER_PACKET = 4;  // physics ticks of 0.025 s: ten packets a second
constexpr int PACKETS_PER_SECOND = 10;
constexpr int WARM_UP = 40;

// The size of `body` as one raw deflate stream, as a state packet carries it, against a preset
// dictionary (empty: none).
size_t DeflatedSize(const std::vector<uint8_t>& body, const std::vector<uint8_t>& dictionary = {}) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (!dictionary.empty()) deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(body.size())));
  z.next_in = const_cast<Bytef*>(body.data());
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

// The records of each packet coded in other ways, summed over the run; and the records of each
// kind of object (`kinds`, by roster place) coded as sent and deflated apart, against that kind's
// own coded records of the packets before.
class t_coders {
 public:
  explicit t_coders(std::vector<std::string> kinds) : m_kinds(std::move(kinds)) {}
  void add(const std::vector<std::vector<uint8_t>>& records) {
    if (m_before.size() != records.size()) m_before.assign(records.size(), {});
    static const std::vector<uint8_t> nothing;
    std::vector<uint8_t> whole, xored, delta, predicted;
    std::map<std::string, std::vector<uint8_t>> by_kind;
    for (size_t i = 0; i < records.size(); ++i) {
      const std::vector<uint8_t>& now = records[i];
      const std::vector<uint8_t>& before = m_before[i];
      whole.insert(whole.end(), now.begin(), now.end());
      for (size_t at = 0; at < now.size(); ++at)
        xored.push_back(static_cast<uint8_t>(now[at] ^ (at < before.size() ? before[at] : 0)));
      outside::EncodeStateDelta(before, now, delta);
      const size_t at = predicted.size();
      outside::EncodeStateRecord(i < m_older.size() ? m_older[i] : nothing, before, now, predicted);
      if (i < m_kinds.size())
        by_kind[m_kinds[i]].insert(by_kind[m_kinds[i]].end(), predicted.begin() + static_cast<std::ptrdiff_t>(at),
                                   predicted.end());
    }
    for (const auto& [kind, coded] : by_kind) {
      t_kind& k = m_by_kind[kind];
      k.sum += static_cast<double>(coded.empty() ? 0 : DeflatedSize(coded, k.dictionary.bytes()));
      k.dictionary.add(coded.data(), coded.size());
    }
    m_sums[0] += static_cast<double>(whole.size());
    m_sums[1] += static_cast<double>(DeflatedSize(whole));
    m_sums[2] += static_cast<double>(DeflatedSize(xored));
    m_sums[3] += static_cast<double>(delta.size());
    m_sums[4] += static_cast<double>(DeflatedSize(delta));
    m_sums[5] += static_cast<double>(DeflatedSize(predicted));
    m_sums[6] += static_cast<double>(DeflatedSize(predicted, m_dictionary.bytes()));
    m_dictionary.add(predicted.data(), predicted.size());
    m_older = std::move(m_before);
    m_before = records;
    ++m_packets;
  }
  void print(int packets_per_second) const {
    static const char* const names[] = {"the records whole",
                                        "the records whole, deflated",
                                        "XOR with the records before, deflated",
                                        "the delta coder (controls, then changed bytes)",
                                        "the delta coder, deflated",
                                        "the record coder (last two's prediction), deflated",
                                        "the record coder, deflated against the packets before (sent)"};
    for (size_t i = 0; i < 7; ++i)
      std::printf("  coder: %-48s %9.0f bytes/s\n", names[i],
                  m_sums[i] / std::max<double>(1, m_packets) * packets_per_second);
    for (const auto& [kind, k] : m_by_kind)
      std::printf("  by kind, coded as sent and deflated apart: %-20s %9.0f bytes/s\n", kind.c_str(),
                  k.sum / std::max<double>(1, m_packets) * packets_per_second);
  }

 private:
  struct t_kind {
    outside::t_state_dictionary dictionary;
    double sum = 0;
  };
  std::vector<std::string> m_kinds;
  std::map<std::string, t_kind> m_by_kind;
  std::vector<std::vector<uint8_t>> m_before, m_older;
  outside::t_state_dictionary m_dictionary;
  double m_sums[7] = {};
  int m_packets = 0;
};

// Where a tank's record differs from what its last two records predict: the residual bytes that
// are not zero (what the record coder sends beside its controls), a second, of each part of a
// 340-byte record of a ze9 that is not the user's (docs/formats.md, "Tracked state record"),
// summed over the tanks.
class t_tank_parts {
 public:
  void add(const std::vector<std::vector<uint8_t>>& records, size_t first, size_t count) {
    if (m_before.size() != records.size()) {
      m_before.assign(records.size(), {});
      m_older.assign(records.size(), {});
    }
    for (size_t i = first; i < first + count && i < records.size(); ++i) {
      // The residual the record coder sends (its coded block decoded by the delta coder alone).
      const std::vector<uint8_t>& now = records[i];
      std::vector<uint8_t> coded, residual;
      outside::EncodeStateRecord(m_older[i], m_before[i], now, coded);
      outside::DecodeStateDelta({}, coded.data(), coded.size(), now.size(), residual);
      for (size_t at = 0; at < residual.size(); ++at)
        if (residual[at] != 0) ++m_changed[Part(at)];
      m_older[i] = std::move(m_before[i]);
      m_before[i] = now;
    }
    ++m_packets;
  }
  void print(int packets_per_second) const {
    static const char* const names[] = {"pose (orientation, position, velocities)", "user flag and tail",
                                        "road wheels' suspension travel", "road wheels' spin angle",
                                        "tracks, sights, obstacle, events"};
    for (size_t i = 0; i < 5; ++i)
      std::printf("  tanks' residual bytes not zero: %-42s %8.0f bytes/s\n", names[i],
                  m_changed[i] / std::max<double>(1, m_packets) * packets_per_second);
  }

 private:
  static size_t Part(size_t at) {
    if (at < 100) return 0;
    if (at < 180) return 1;
    if (at < 308) return (at - 180) % 8 < 4 ? 2 : 3;
    return 4;
  }
  std::vector<std::vector<uint8_t>> m_before, m_older;
  double m_changed[5] = {};
  int m_packets = 0;
};

struct t_side {
  std::unique_ptr<t_battle_world> world;
  std::vector<std::string> roster;
};

// A world of the same units at the same places; false when it cannot be made.
bool MakeSide(t_side& side, const char* name, uint32_t mode) {
  side.world = std::make_unique<t_battle_world>(bench::ScratchFolder(std::string(name) + "_bin"),
                                                bench::ScratchFolder(std::string(name) + "_level"), false,
                                                std::vector<physic_fakes::t_battle_building>{});
  t_battle_world& w = *side.world;
  if (!w.error.empty()) return false;
  for (int i = 0; i < TANKS; ++i) {
    const float x = static_cast<float>(i % 2) * 12.0f - 6.0f, z = static_cast<float>(i / 2) * 20.0f - 100.0f;
    if (!w.Tank("tank" + std::to_string(i), x, z, (i % 2) ? 3.14159f : 0.0f, 1.0f, i % 4 == 0 ? 0.6f : 1.0f))
      return false;
  }
  for (int i = 0; i < SOLDIERS; ++i) {
    const float x = 40.0f + static_cast<float>(i % 8) * 5.0f, z = static_cast<float>(i / 8) * 5.0f - 10.0f;
    if (!w.Soldier("soldier" + std::to_string(i), x, z, x - 60.0f, z + 40.0f)) return false;
  }
  w.Join();
  // As the network object lists them: the services, the flora kinds (their fallen plants; this
  // world has none) and the units. The flora manager's request log does not travel.
  for (const char* service : {"i_landman:landman", "i_coldet:coldet"}) side.roster.push_back(service);
  t_strings kinds;
  w.man->ListObjects(kinds, "flora");
  for (const std::string& kind : kinds)
    if (kind.rfind("i_floraeff:", 0) == 0) side.roster.push_back(kind);
  for (h_tracked* t : w.tanks) side.roster.push_back(t->GetName());
  for (h_human* s : w.soldiers) side.roster.push_back(s->GetName());
  for (const std::string& name : side.roster)
    if (h_object* o = w.Find<h_object>(name)) {
      t_msg_data m = t_msg_data::One(mode);
      o->Message(MSG_SET_MODE, &m);
    }
  return true;
}

void BM_NetStatePerPlayer(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  t_side host, player;
  if (!MakeSide(host, "host", 2) || !MakeSide(player, "player", 1)) {
    state.SkipWithError("the battle worlds are not made");
    return;
  }
  for (int k = 0; k < WARM_UP; ++k) {
    host.world->Tick();
    player.world->Tick();
  }
  outside::t_state_sender sender;
  outside::t_state_receiver receiver;
  std::vector<h_object*> objects;
  for (const std::string& name : host.roster) objects.push_back(host.world->Find<h_object>(name));
  auto find = [&](const std::string& name) { return player.world->Find<h_object>(name); };
  uint32_t sequence = 0;
  double pack_cpu = 0, take_cpu = 0, bytes = 0, raw = 0;
  size_t refused = 0;
  std::vector<uint8_t> packet;
  std::vector<std::string> kinds;
  for (const std::string& name : host.roster) kinds.push_back(name.substr(0, name.find(':')));
  t_coders coders(kinds);
  t_tank_parts tank_parts;
  for (auto _ : state) {
    for (int k = 0; k < TICKS_PER_PACKET; ++k) {
      host.world->Tick();
      player.world->Tick();
    }
    packet.clear();
    const double c0 = CpuSeconds();
    raw += static_cast<double>(sender.pack(objects, sequence == 0 ? &host.roster : nullptr, sequence,
                                           0.1f * static_cast<float>(sequence), packet));
    const double c1 = CpuSeconds();
    // Each player's copy of the packet, as the session queues it for his connection.
    for (int p = 1; p < players; ++p) {
      std::vector<uint8_t> copy(packet);
      benchmark::DoNotOptimize(copy.data());
    }
    pack_cpu += CpuSeconds() - c0;
    coders.add(sender.records());
    tank_parts.add(sender.records(), host.roster.size() - TANKS - SOLDIERS, TANKS);
    bytes += static_cast<double>(packet.size());
    const double c2 = CpuSeconds();
    std::string why;
    if (receiver.take(packet.data(), packet.size(), find, &why) != outside::t_state_take::TAKEN) ++refused;
    take_cpu += CpuSeconds() - c2;
    benchmark::DoNotOptimize(c1);
    ++sequence;
  }
  double worst = 0;
  for (size_t i = 0; i < host.world->tanks.size(); ++i)
    worst =
        std::max<double>(worst, (host.world->tanks[i]->hull.position - player.world->tanks[i]->hull.position).length());
  for (size_t i = 0; i < host.world->soldiers.size(); ++i) {
    t_vec3 a, b;
    host.world->soldiers[i]->get_position(&a);
    player.world->soldiers[i]->get_position(&b);
    worst = std::max<double>(worst, (a - b).length());
  }
  coders.print(PACKETS_PER_SECOND);
  tank_parts.print(PACKETS_PER_SECOND);
  // What one more packet holds, by kind of object: the records' bytes, their coded bytes and
  // these deflated alone (after the comparison: the host runs ahead of the player here).
  {
    std::vector<uint8_t> probe;
    for (int k = 0; k < TICKS_PER_PACKET; ++k) host.world->Tick();
    outside::t_game_state parsed;
    sender.pack(objects, nullptr, sequence, 0.0f, probe);
    std::string why;
    outside::t_state_dictionary dictionary = receiver.dictionary();
    if (outside::ReadGameState(probe.data(), probe.size(), parsed, &why, &dictionary)) {
      struct t_kind {
        size_t records = 0;
        std::vector<uint8_t> coded;
      };
      std::map<std::string, t_kind> kinds;
      for (size_t i = 0; i < parsed.blocks.size(); ++i) {
        t_kind& kind = kinds[host.roster[i].substr(0, host.roster[i].find(':'))];
        kind.records += parsed.blocks[i].size;
        kind.coded.insert(kind.coded.end(), parsed.blocks[i].coded,
                          parsed.blocks[i].coded + parsed.blocks[i].coded_size);
      }
      for (const auto& [name, kind] : kinds)
        std::printf("  %s: records %zu bytes, coded %zu bytes, deflated %zu bytes a packet\n", name.c_str(),
                    kind.records, kind.coded.size(), kind.coded.empty() ? 0 : DeflatedSize(kind.coded));
    }
  }
  const double packets = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  const double per_player = bytes / packets * PACKETS_PER_SECOND;
  state.counters["bytes_per_s_per_player"] = per_player;
  state.counters["raw_bytes_per_s"] = raw / packets * PACKETS_PER_SECOND;
  state.counters["host_upload_bytes_per_s"] = per_player * (players - 1);
  state.counters["host_ms_per_net_tick"] = pack_cpu * 1e3 / packets;
  state.counters["player_ms_per_packet"] = take_cpu * 1e3 / packets;
  state.counters["refused"] = static_cast<double>(refused);
  state.counters["largest_difference_m"] = worst;
  std::printf(
      "%d players, %d vehicles, %d soldiers: %.0f bytes/s to each player (raw records %.0f bytes/s), host %.3f ms "
      "a network tick, largest difference %.4f m, %zu packets refused\n",
      players, TANKS, SOLDIERS, per_player, raw / packets * PACKETS_PER_SECOND, pack_cpu * 1e3 / packets, worst,
      refused);
}
BENCHMARK(BM_NetStatePerPlayer)->Arg(2)->Arg(4)->Arg(8)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
