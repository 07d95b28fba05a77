// The network session service "i_netclientmenu:netclientmenu": the main menu's transport. It
// hosts or finds and joins one peer session, keeps its players, sends object packets to one
// player or to all, and hands every received object packet to the local object it names as
// MSG_NET_PACKET. Events of the session are delivered on the host's thread, on each MSG_TICK
// of the service's physics group.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "h_object.h"

// Send flags of i_netclientmenu::send.
enum : uint32_t {
  NETSEND_SYNC = 1,  // returns once handed to the network; no completion notice
  NETSEND_NOCOPY = 2,
  NETSEND_GUARANTEED = 4,
  NETSEND_PRIORITY_HIGH = 8,
  NETSEND_PRIORITY_LOW = 16,
  NETSEND_NOLOOPBACK = 32,            // a send to all players skips this machine
  NETSEND_SYNC_PACKET = 0x80000000u,  // the packet is a sync packet
};

class i_netclientmenu : public h_object {
 public:
  using h_object::h_object;

  // Sends data to the named object (null: this service) on the named player (null: all
  // players). The notify object, if any, receives MSG_NET_SENT when an asynchronous send ends.
  // Always 1; a player that is not in the session is sent nothing.
  virtual int32_t send(const std::string* player, const std::string* object, const void* data, uint32_t size,
                       uint32_t flags, float timeout, h_object* notify) = 0;
  // Players of the session, the all-players entry not counted; -1 before any start.
  virtual int32_t get_player_count() = 0;
  virtual int32_t is_client() = 0;
  virtual uint32_t get_sync_count() = 0;
  virtual int32_t is_offline() = 0;
  virtual int32_t not_implemented(uint32_t) = 0;
  virtual int32_t not_implemented2(uint32_t) = 0;
  // Hosts a session named after this computer and the given name; 0 on success.
  virtual int32_t make_host(std::string name, std::string* host_name) = 0;
  virtual void uninit() = 0;
  virtual void list_players(std::list<std::string>* out) = 0;
  virtual void list_hosts(std::list<std::string>* out) = 0;
  // Starts looking for hosts as a client named after this computer and the given name.
  virtual int32_t start_enum(std::string name) = 0;
  // Joins a host found by the enumeration; 0 on success.
  virtual int32_t connect(std::string host, std::string player) = 0;
  virtual std::string get_own_name() = 0;
  // Host: when the list is not empty, only players of these names may join from now on (a game
  // under way refuses a newcomer's connect). Our addition after the menu's operations.
  virtual void accept_only(const std::list<std::string>* /*players*/) {}
  // Host: a player joining under this name must bring this key (empty: none is asked), so a seat
  // stays with the computer the host gave its key to. Our addition.
  virtual void ask_key(const std::string& /*player*/, const std::string& /*key*/) {}
  // Whether a host found by the enumeration has a game under way (it takes back only its own
  // players): the menu does not offer it. Our addition.
  virtual bool is_under_way(const std::string& /*host*/) { return false; }
  // Client: the key the next connect brings. Our addition.
  virtual void bring_key(const std::string& /*key*/) {}
};
