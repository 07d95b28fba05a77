// Fixtures of the network service tests: an object manager that finds objects by name and keeps
// every log line, and a probe that keeps the packets it receives.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdexcept>

#include "core_result.h"
#include "i_objman.h"

// Stands in for the object manager and a packet receiver so that tests can inspect traffic
// afterwards. A probe enters itself in the manager's name map when constructed, after which
// FindObject hands it out by name. Log lines, Execute calls, packets and sent notices pile up in
// public vectors in order of arrival, and nothing here clears them. The manager's other overrides
// do no work and return fixed answers.
class t_log_objman final : public i_objman {
 public:
  t_log_objman() : i_objman(nullptr, "i_objman:test", 0) {}

  // Keeps the bare pointer without owning it, so the object must outlive later lookups. A second
  // object of the same name replaces the first.
  void Add(h_object* object) { m_objects[object->GetName()] = object; }
  // Counts whole-line matches only; a line that merely contains the text is not counted.
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& l : log) n += l == line;
    return n;
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }

  std::vector<std::string> log;
  // Every Execute as "file|flags|parameters"; the name GetCacheName gives.
  std::vector<std::string> executed;
  std::string cache_name;

  int32_t AddToGroup(h_object*, const char*) override { return 0; }
  // Returns 0 when found and 1 when not. A miss also sets *out to null, and a null out just tests
  // for presence.
  int32_t FindObject(std::string_view spec, h_object** out) override {
    auto it = m_objects.find(std::string(spec));
    if (out) *out = it == m_objects.end() ? nullptr : it->second;
    return it == m_objects.end() ? 1 : 0;
  }
  int32_t RemoveObject(h_object*, const char*) override { return 1; }
  int32_t Broadcast(int32_t, t_msg*, const char*) override { return 0; }
  int32_t SaveCache(const std::string&, const char*, const char*) override { return 1; }
  int32_t LoadCache(const std::string&, std::string*, bool, t_strings*) override { return 1; }
  int32_t Log(const std::string& text, h_object*, int32_t) override {
    log.push_back(text);
    return 0;
  }
  int32_t AddToOwnerGroup(h_object*, h_object*) override { return 0; }
  void ListClasses(t_strings&) override {}
  void ListGroups(t_strings&) override {}
  void ListObjects(t_strings&, const char*) override {}
  std::string& InterfaceOf(std::string& out, std::string_view) override { return out; }
  std::string& InstanceOf(std::string& out, std::string_view) override { return out; }
  std::string& ComposeName(std::string& out, std::string_view spec) override { return out.assign(spec); }
  bool RemoveEmptyGroups() override { return false; }
  bool ClearNameTable() override { return false; }
  const std::string* NameOf(h_object*) override { return nullptr; }
  void ListLinks(h_object*, t_strings&, bool) override {}
  void SetLinks(const t_strings&, const t_strings&, h_object*) override {}
  void ListUnlinked(t_strings&, const char*) override {}
  bool SameInterface(h_object*, h_object*) override { return false; }
  void CreateWithLinks(std::string_view, t_strings&) override {}
  // The result is 0 whatever out holds, and out is left unchanged.
  uint32_t GetVersion(std::string& out) override { return 0 * out.size(); }
  plat::t_process Execute(const std::string& file, uint32_t flags, const std::string* parameters, plat::t_window,
                          const std::string*, const std::string*, int32_t) override {
    // Null parameters are recorded like empty ones: file "a" with flags 2 and no parameters gives
    // "a|2|".
    executed.push_back(file + "|" + std::to_string(flags) + "|" + (parameters ? *parameters : std::string()));
    return 0;
  }
  void GetCacheName(std::string& out) override { out = cache_name; }

 private:
  std::map<std::string, h_object*> m_objects;
};

// Keeps every MSG_NET_PACKET it receives; may be told to fail.
class t_packet_probe : public h_object {
 public:
  struct t_got {
    std::string object;
    std::string data;
    uint32_t sender = 0;
    std::string sender_name;
    uint8_t from_host = 0;
  };
  enum class t_fail { NONE, RESULT, OTHER };

  t_packet_probe(t_log_objman& man, const std::string& name) : h_object(&man, name, 0) {
    static const t_handler_entry table[] = {
        {MSG_NET_PACKET, Handler(&t_packet_probe::OnPacket), 0},
        {MSG_NET_SENT, Handler(&t_packet_probe::OnSent), 0},
    };
    // The count must match the rows of the table above.
    AddHandlers(table, 2);
    man.Add(this);
  }
  int32_t OnPacket(t_msg* msg) {
    auto* p = AsRecord<t_msg_net_packet>(msg);
    if (!p) return 1;
    // Recorded before the hook and the failures below, so a packet that ends in a throw is still
    // in got. The explicit size keeps zero bytes inside the data.
    got.push_back({p->object, std::string(reinterpret_cast<const char*>(p->data), p->data_size), p->sender,
                   p->sender_name, p->from_host});
    if (on_packet) on_packet();
    // The two failures differ in the type thrown: a core result value here, a standard exception
    // below.
    if (fail == t_fail::RESULT) throw core::RES_FAIL;
    if (fail == t_fail::OTHER) throw std::runtime_error("receiver failed");
    return 0;
  }
  int32_t OnSent(t_msg* msg) {
    auto* p = AsRecord<t_msg_net_sent>(msg);
    if (!p) return 1;
    // For object "x" a zero error adds "x done", any other "x failed".
    sent.push_back(p->object + (p->error ? " failed" : " done"));
    return 0;
  }
  std::vector<t_got> got;
  std::vector<std::string> sent;
  t_fail fail = t_fail::NONE;
  // Runs once the packet is in got and before any chosen failure is thrown; skipped while empty.
  std::function<void()> on_packet;
};
