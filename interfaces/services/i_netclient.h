// The network object "i_netclient:netclient" of a network game's world. On the host's computer it
// makes the world the source of the battle and sends its state to every player; on a player's
// computer it makes the world follow that state and carries the player's commands to the host.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "t_unit_records.h"

class i_netclient : public h_object {
 public:
  using h_object::h_object;

  // 1 when this world follows a host's state: the player's commands go to the host, and his
  // vehicle here only shows what the host's does.
  virtual int32_t is_replica() = 0;
  // Queues a command of the player's seat for the host; queued commands leave at the next tick.
  virtual void post_command(uint32_t seat, int32_t channel, const t_unit_value& value) = 0;
};
