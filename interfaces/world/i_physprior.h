// The physics scheduler "i_physprior:physprior": every physics step it sends MSG_TICK with its
// fixed step to the members of the object-manager groups it was handed.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "i_objman.h"
#include "t_msg.h"

class i_physprior : public h_object {
 public:
  using h_object::h_object;

  // Hands over the name of a group (possibly empty) whose members are ticked every physics step;
  // the caller joins that group in the object manager itself. A name handed twice is driven once.
  // 1 for a null name.
  virtual int32_t add_group(const std::string* group) = 0;

  // Whether the scheduler drives the group of that name.
  virtual bool has_group(const std::string& group) = 0;

  // Advances the physics clock by the elapsed seconds and runs every physics step that became
  // due, each a MSG_TICK with the fixed step to every member of the groups (an object in several
  // groups is ticked once per step), members with a higher MSG_GET_PRIORITY answer first
  // (no answer counts as 0). Returns the number of steps run.
  virtual int32_t advance(float seconds) = 0;

  // The fixed step in seconds.
  virtual float get_step() = 0;

  // Holds the scheduler: advance runs no step and lets no time pile up until release, so the
  // world stands still (under an in-game menu). Holds do not nest.
  virtual void hold() = 0;
  virtual void release() = 0;
  virtual bool is_held() = 0;

  // Runs the steps of that many more seconds, beyond what the frames hand advance: a network
  // player whose clock fell behind the host's catches up. Called during a step, the steps run in
  // the same advance; they count against advance's limit of steps, and what is beyond it is
  // dropped (the caller asks again). Nothing while held; a value that is not a positive finite
  // number is ignored.
  virtual void catch_up(float seconds) = 0;
};

// What a member of a physics group does on MSG_LINK: hands the group's name to the scheduler
// (when it has one) and joins that group of its object manager (when it has one).
inline void join_physics_group(h_object* member, i_physprior* physprior, const std::string& group) {
  if (physprior) physprior->add_group(&group);
  if (i_objman* owner = member->GetOwner()) owner->AddToGroup(member, group.c_str());
}

// A member's answer to MSG_GET_PRIORITY: the priority in word 0; 1 without a record.
inline int32_t answer_priority(t_msg* msg, int32_t priority) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  data->word[0] = static_cast<uint32_t>(priority);
  return 0;
}
