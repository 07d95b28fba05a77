// The payloads of a network game's objects.
#include "t_game_packet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace outside {

namespace {

// Writes and reads three kinds of packet: a state of the game's objects, a seat's commands and a
// request for names. Each opens with the same magic number and a kind byte, and fixed-width
// numbers go low byte first. A state's records are gathered into a body, which is checked with
// CRC-32 and sent plain or deflated against the bodies of earlier states. For that, writer and
// reader each keep a t_state_dictionary, and both must have added the same bodies in the same
// order since the last roster. ReadGameState and ReadGameCommands touch their output only once the
// whole packet has passed.
constexpr size_t INFLATE_FIRST = 64u << 10;

void PutU8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Shifts the bytes out itself, so the layout does not depend on the machine's byte order:
// 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Seven bits a byte, lowest group first, with the high bit set on each byte but the last. 300 goes
// out as AC 02, and a value below 128 takes a single byte.
void PutVarint(std::vector<uint8_t>& out, size_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

void PutHead(std::vector<uint8_t>& out, uint8_t kind) {
  PutU32(out, GAME_PACKET_MAGIC);
  PutU8(out, kind);
}

// Reads a payload front to back; every read checks what is left and a failed one stays failed.
class t_reader {
 public:
  // Null data counts as empty, so the first read of a byte or more fails instead of following the
  // pointer.
  t_reader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

  bool u8(uint32_t& v) {
    if (!need(1)) return false;
    v = m_data[m_at++];
    return true;
  }
  bool u16(uint32_t& v) {
    if (!need(2)) return false;
    v = static_cast<uint32_t>(m_data[m_at]) | static_cast<uint32_t>(m_data[m_at + 1]) << 8;
    m_at += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (!need(4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_data[m_at + i]) << (8 * i);
    m_at += 4;
    return true;
  }
  // Undoes PutVarint: AC 02 gives 0x2C + (2 << 7) = 300. A number may take at most five bytes, and
  // a fifth that still has its high bit set fails the read.
  bool varint(size_t& v) {
    v = 0;
    for (int i = 0; i < 5; ++i) {
      uint32_t b = 0;
      if (!u8(b)) return false;
      v |= static_cast<size_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  // Returns a pointer into the payload, not a copy, so it is good only as long as the payload's
  // memory is.
  const uint8_t* bytes(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }
  size_t left() const { return m_size - m_at; }

 private:
  // m_at never passes m_size, so the subtraction cannot wrap. Testing m_at + n instead could
  // overflow for a huge n taken from a packet.
  bool need(size_t n) const { return n <= m_size - m_at; }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The body as one raw deflate stream against a preset dictionary (empty: none); its size is
// bounded by zlib's own bound.
void Deflate(const std::vector<uint8_t>& body, const std::vector<uint8_t>& dictionary, std::vector<uint8_t>& out) {
  z_stream z{};
  // Negative window bits ask for a raw stream without zlib's header and checksum. Inflate must ask
  // for the same, and the packet's own CRC-32 takes the checksum's place.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    deflateEnd(&z);
    throw std::runtime_error("a state packet's dictionary was not taken");
  }
  // The stream is appended behind the head already in the output: room for the bound is added
  // first, then cut back to the bytes really written.
  const size_t at = out.size();
  out.resize(at + deflateBound(&z, static_cast<uLong>(body.size())));
  z.next_in = const_cast<Bytef*>(body.data());
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = out.data() + at;
  z.avail_out = static_cast<uInt>(out.size() - at);
  const int done = deflate(&z, Z_FINISH);
  out.resize(at + z.total_out);
  deflateEnd(&z);
  // The output had room for zlib's bound, so the stream always ends here.
  if (done != Z_STREAM_END) throw std::runtime_error("deflate stopped before the end of a state packet");
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Inflates exactly `size` bytes from a raw deflate stream that must end with the input. The body
// grows as the stream gives bytes (doubling from INFLATE_FIRST), so a stream that breaks early
// costs what it gave, not the size its packet tells.
bool Inflate(const uint8_t* data, size_t data_size, size_t size, const std::vector<uint8_t>& dictionary,
             std::vector<uint8_t>& body, std::string* error) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(error, "not inflated: no memory");
  // A raw stream takes its dictionary before its first byte.
  if (!dictionary.empty() &&
      inflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
    inflateEnd(&z);
    return Fail(error, "not inflated: the dictionary was not taken");
  }
  // A size of 0 leaves the body empty, and the loop then goes straight to its one-byte probe.
  body.assign(std::min(size, INFLATE_FIRST), 0);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(data_size);
  int done = Z_OK;
  // Each pass fills the room there is, then the body doubles up to the told size. For 200000 bytes
  // the room goes 65536, 131072, 200000. If the stream has not reported its end by then, one more
  // pass with the spare byte lets it finish or shows that it runs on.
  for (;;) {
    const size_t produced = z.total_out;
    if (produced == body.size()) {
      if (body.size() == size) {
        // One byte of room past the body, so that a stream longer than it says shows.
        uint8_t over = 0;
        z.next_out = &over;
        z.avail_out = 1;
        done = inflate(&z, Z_FINISH);
        break;
      }
      body.resize(std::min(size, body.size() * 2));
    }
    z.next_out = body.data() + produced;
    z.avail_out = static_cast<uInt>(body.size() - produced);
    // Z_FINISH gives Z_BUF_ERROR when the output fills before the stream ends, so with no room
    // left that result means another pass, not a failure.
    done = inflate(&z, Z_FINISH);
    // Room left after a pass that did not end the stream: the input ran out (or it failed).
    if ((done != Z_OK && done != Z_BUF_ERROR) || z.avail_out != 0) break;
  }
  const size_t produced = z.total_out, left = z.avail_in;
  inflateEnd(&z);
  if (done == Z_MEM_ERROR) return Fail(error, "not inflated: no memory");
  if (done == Z_DATA_ERROR || done == Z_NEED_DICT || done == Z_STREAM_ERROR)
    return Fail(error, "body does not inflate");
  // Tested before the end of the stream, because a stream one byte too long may end properly and
  // still have written into the spare byte, making produced size + 1.
  if (produced > size) return Fail(error, "body inflates past its " + std::to_string(size) + " bytes");
  if (done != Z_STREAM_END)
    return Fail(error, "body cut short after " + std::to_string(produced) + " of " + std::to_string(size) + " bytes");
  if (produced != size)
    return Fail(error, "body inflates to " + std::to_string(produced) + " bytes, not " + std::to_string(size));
  if (left != 0) return Fail(error, std::to_string(left) + " bytes past its end");
  return true;
}

// The check of a state packet: CRC-32 of its head (up to the object count) and of its body as
// the writer made it (inflated, for a deflated packet).
uint32_t StateCheck(const uint8_t* head, const uint8_t* body, size_t body_size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, head, static_cast<uInt>(GAME_STATE_HEAD));
  // zlib takes the length as uInt: a body is far below its range (GAME_MAX_BODY).
  crc = crc32(crc, body_size ? body : Z_NULL, static_cast<uInt>(body_size));
  return static_cast<uint32_t>(crc);
}

// The roster's names and the records' blocks of a state whose head is read, to the end of `in`.
bool ReadStateBody(t_reader& in, uint32_t count, t_game_state& state, std::string* error) {
  if (state.roster) {
    state.names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t n = 0;
      const uint8_t* name = nullptr;
      // A name is one length byte and then its bytes, with no terminator. There is one name for
      // each object, so the same count serves the names and the records.
      if (!in.u8(n) || !(name = in.bytes(n))) return Fail(error, "cut short in its roster");
      state.names.emplace_back(reinterpret_cast<const char*>(name), n);
    }
  }
  size_t total = 0;
  state.blocks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    t_game_state::t_block block;
    // Two sizes precede each record: the one the writer was given for it, and the number of coded
    // bytes that follow. Only the second moves the reader; the first is just held to the limits
    // here.
    if (!in.varint(block.size) || !in.varint(block.coded_size))
      return Fail(error, "cut short at record " + std::to_string(i));
    if (block.size > GAME_MAX_RECORD)
      return Fail(error, "record " + std::to_string(i) + " of " + std::to_string(block.size) + " bytes");
    // Added up only after the record's own limit has passed and tested at once, so the sum cannot
    // wrap however many records there are.
    total += block.size;
    if (total > GAME_MAX_STATE) return Fail(error, "records of more than " + std::to_string(GAME_MAX_STATE) + " bytes");
    if (!(block.coded = in.bytes(block.coded_size))) return Fail(error, "cut short in record " + std::to_string(i));
    state.blocks.push_back(block);
  }
  if (in.left() != 0) return Fail(error, std::to_string(in.left()) + " bytes past its end");
  return true;
}

bool ReadHead(t_reader& in, uint8_t kind, std::string* error) {
  uint32_t magic = 0, k = 0;
  if (!in.u32(magic) || !in.u8(k)) return Fail(error, "shorter than its head");
  if (magic != GAME_PACKET_MAGIC || k != kind) return Fail(error, "not a game packet of its kind");
  return true;
}

}  // namespace

// Called by writer and reader for each state they finish, deflated or not. When the list is full
// the oldest body goes, so both sides drop the same one.
void t_state_dictionary::add(const uint8_t* body, size_t size) {
  if (m_bodies.size() >= GAME_DICTIONARY_PACKETS) m_bodies.erase(m_bodies.begin());
  // Only a body's last bytes can reach the dictionary: a large packet is not kept whole.
  const size_t kept = std::min(size, GAME_DICTIONARY_BYTES);
  m_bodies.emplace_back(body + (size - kept), body + size);
}

std::vector<uint8_t> t_state_dictionary::bytes() const {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& body : m_bodies) all.insert(all.end(), body.begin(), body.end());
  // Cuts from the front, so the newest bytes stay. They sit at the end, nearest to the data being
  // packed, where deflate reaches them with the shortest distances.
  if (all.size() > GAME_DICTIONARY_BYTES) all.erase(all.begin(), all.end() - GAME_DICTIONARY_BYTES);
  return all;
}

// Looks at the first five bytes only, so a kind returned here does not mean that the rest of the
// packet will read. Anything unknown or too short gives 0.
uint8_t GamePacketKind(const uint8_t* data, size_t size) {
  t_reader in(data, size);
  uint32_t magic = 0, kind = 0;
  if (!in.u32(magic) || !in.u8(kind) || magic != GAME_PACKET_MAGIC) return 0;
  return kind == GAME_STATE || kind == GAME_COMMANDS || kind == GAME_ASK_NAMES ? static_cast<uint8_t>(kind) : 0;
}

// Appends one state packet. When names are given there must be one for each entry of coded, and
// sizes must have an entry for each too, since the packet carries a single count.
void WriteGameState(std::vector<uint8_t>& out, uint32_t sequence, float time, const std::vector<std::string>& names,
                    const std::vector<std::vector<uint8_t>>& coded, const std::vector<size_t>& sizes, bool deflate,
                    t_state_dictionary* dictionary) {
  // The output may already hold bytes, so the check has to start from this packet's own first
  // byte. An index is kept because a pointer would not survive the vector growing.
  const size_t head = out.size();
  PutHead(out, GAME_STATE);
  PutU32(out, sequence);
  uint32_t bits = 0;
  std::memcpy(&bits, &time, 4);
  PutU32(out, bits);
  PutU8(out, (names.empty() ? 0u : GAME_STATE_ROSTER) | (deflate ? GAME_STATE_DEFLATED : 0u));
  PutU16(out, static_cast<uint32_t>(coded.size()));
  std::vector<uint8_t> body;
  for (const std::string& name : names) {
    PutU8(body, static_cast<uint32_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
  }
  for (size_t i = 0; i < coded.size(); ++i) {
    PutVarint(body, sizes[i]);
    PutVarint(body, coded[i].size());
    body.insert(body.end(), coded[i].begin(), coded[i].end());
  }
  // Taken when the head ends at the object count, before the check itself is appended. It covers
  // the body before deflating, so the reader can compare it only after inflating.
  PutU32(out, StateCheck(out.data() + head, body.data(), body.size()));
  // A roster starts the dictionary afresh and is deflated without one, so a receiver that holds no
  // earlier bodies can read it and follow on from there.
  if (dictionary && !names.empty()) dictionary->clear();
  if (!deflate) {
    out.insert(out.end(), body.begin(), body.end());
  } else {
    PutVarint(out, body.size());
    Deflate(body, dictionary && names.empty() ? dictionary->bytes() : std::vector<uint8_t>{}, out);
  }
  // Added only after deflating: the reader does not have this body until it has inflated it, so
  // the packet cannot lean on itself.
  if (dictionary) dictionary->add(body.data(), body.size());
}

void WriteGameCommands(std::vector<uint8_t>& out, uint32_t seat, const std::vector<t_game_command>& commands) {
  PutHead(out, GAME_COMMANDS);
  PutU8(out, seat);
  PutU16(out, static_cast<uint32_t>(commands.size()));
  for (const t_game_command& c : commands) {
    PutU32(out, static_cast<uint32_t>(c.channel));
    for (uint32_t w : c.value.value) PutU32(out, w);
    PutU32(out, c.value.type);
  }
}

void WriteGameAskNames(std::vector<uint8_t>& out) { PutHead(out, GAME_ASK_NAMES); }

// Reads just far enough for the sequence and the roster flag, without verifying the check or
// inflating. Either pointer may be null when that value is not wanted.
bool ReadGameStateHead(const uint8_t* data, size_t size, uint32_t* sequence, bool* roster, std::string* error) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_STATE, error)) return false;
  uint32_t number = 0, time_bits = 0, flags = 0;
  if (!in.u32(number) || !in.u32(time_bits) || !in.u8(flags)) return Fail(error, "cut short in its head");
  if (sequence) *sequence = number;
  if (roster) *roster = (flags & GAME_STATE_ROSTER) != 0;
  return true;
}

bool ReadGameState(const uint8_t* data, size_t size, t_game_state& out, std::string* error,
                   t_state_dictionary* dictionary) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_STATE, error)) return false;
  uint32_t sequence = 0, time_bits = 0, flags = 0, count = 0, check = 0;
  if (!in.u32(sequence) || !in.u32(time_bits) || !in.u8(flags) || !in.u16(count) || !in.u32(check))
    return Fail(error, "cut short in its head");
  if (count > GAME_MAX_OBJECTS) return Fail(error, std::to_string(count) + " objects");
  t_game_state state;
  state.sequence = sequence;
  std::memcpy(&state.time, &time_bits, 4);
  state.roster = (flags & GAME_STATE_ROSTER) != 0;
  const uint8_t* body_data = nullptr;
  size_t body_size = 0;
  if (flags & GAME_STATE_DEFLATED) {
    if (!in.varint(body_size)) return Fail(error, "cut short in its head");
    // The told size is limited before inflating, as Inflate takes it as the bound for how far the
    // body may grow.
    if (body_size > GAME_MAX_BODY) return Fail(error, "body of " + std::to_string(body_size) + " bytes");
    const size_t stream = in.left();
    // Must choose as the writer does: a roster is inflated with no dictionary, any other state
    // with the bodies added so far.
    const std::vector<uint8_t> preset = dictionary && !state.roster ? dictionary->bytes() : std::vector<uint8_t>{};
    if (!Inflate(in.bytes(stream), stream, body_size, preset, state.body, error)) return false;
    body_data = state.body.data();
  } else {
    body_size = in.left();
    body_data = in.bytes(body_size);
  }
  if (StateCheck(data, body_data, body_size) != check) return Fail(error, "fails its check");
  // The blocks point into the payload or into the state's body, which moves with the state
  // without moving its bytes.
  t_reader body(body_data, body_size);
  if (!ReadStateBody(body, count, state, error)) return false;
  // Reached only when the whole state has been read, so a rejected packet leaves the dictionary as
  // it was. The order matches the writer's: clear for a roster, then add this body.
  if (dictionary) {
    if (state.roster) dictionary->clear();
    dictionary->add(body_data, body_size);
  }
  out = std::move(state);
  return true;
}

bool ReadGameCommands(const uint8_t* data, size_t size, t_game_commands& out, std::string* error) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_COMMANDS, error)) return false;
  uint32_t seat = 0, count = 0;
  if (!in.u8(seat) || !in.u16(count)) return Fail(error, "cut short in its head");
  // Limited before the resize below, so the count in a packet cannot ask for more commands than
  // the maximum.
  if (count > GAME_MAX_COMMANDS) return Fail(error, std::to_string(count) + " commands");
  t_game_commands commands;
  commands.seat = seat;
  commands.commands.resize(count);
  for (t_game_command& c : commands.commands) {
    uint32_t channel = 0;
    if (!in.u32(channel)) return Fail(error, "cut short in its commands");
    // The writer sent the channel's bits as unsigned; this turns them back, so -1 travels as FF FF
    // FF FF and returns as -1.
    c.channel = static_cast<int32_t>(channel);
    for (uint32_t& w : c.value.value)
      if (!in.u32(w)) return Fail(error, "cut short in its commands");
    if (!in.u32(c.value.type)) return Fail(error, "cut short in its commands");
  }
  if (in.left() != 0) return Fail(error, std::to_string(in.left()) + " bytes past its end");
  out = std::move(commands);
  return true;
}

bool ReadGameAskNames(const uint8_t* data, size_t size, std::string* error) {
  t_reader in(data, size);
  if (!ReadHead(in, GAME_ASK_NAMES, error)) return false;
  if (in.left() != 0) return Fail(error, std::to_string(in.left()) + " bytes past its end");
  return true;
}

}  // namespace outside
