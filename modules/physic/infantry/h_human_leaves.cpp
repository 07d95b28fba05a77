// The nine person classes: one row each, registered with the module's factory in this order.
#include <iterator>

#include "h_factory.h"
#include "h_human.h"

namespace {

// class, unit kind, mesh, fire activity modulation and decay, weapon, ammunition AP and HC,
// description word 11, civilian.
constexpr t_human_leaf LEAVES[] = {
    {"i_officer", 9, "off", 0.2f, 0.05f, "TT-33", 58, 0, 0.3f, false},
    {"i_rpgsoldier", 7, "bom", 0.3f, 0.025f, "RPG7", 0, 35, 0.25f, false},
    {"i_autogunner", 8, "ag", 0.3f, 0.025f, "AK74", 550, 0, 0.1f, false},
    {"i_tankman", 13, "tankman", 0.1f, 0.05f, "TT-33", 51, 0, 0.05f, false},
    {"i_artman", 12, "artman", 0.2f, 0.05f, "PM", 51, 0, 0.05f, false},
    {"i_radioman", 14, "radioman", 0.2f, 0.05f, "PM", 51, 0, 0.1f, false},
    {"i_civil1", 15, "civil1", 0.2f, 0.05f, "-", 0, 0, 0.01f, true},
    {"i_civil2", 15, "civil2", 0.2f, 0.05f, "-", 0, 0, 0.01f, true},
    {"i_civil3", 15, "civil3", 0.2f, 0.05f, "-", 0, 0, 0.01f, true},
};

template <size_t I>
h_object* Create(t_create_ctx* ctx) {
  return new h_human(ctx, &LEAVES[I]);
}

REGISTER_CLASS(LEAVES[0].class_name, Create<0>);
REGISTER_CLASS(LEAVES[1].class_name, Create<1>);
REGISTER_CLASS(LEAVES[2].class_name, Create<2>);
REGISTER_CLASS(LEAVES[3].class_name, Create<3>);
REGISTER_CLASS(LEAVES[4].class_name, Create<4>);
REGISTER_CLASS(LEAVES[5].class_name, Create<5>);
REGISTER_CLASS(LEAVES[6].class_name, Create<6>);
REGISTER_CLASS(LEAVES[7].class_name, Create<7>);
REGISTER_CLASS(LEAVES[8].class_name, Create<8>);
static_assert(std::size(LEAVES) == 9);

}  // namespace

const t_human_leaf* h_human::leaves(size_t* count) {
  if (count) *count = std::size(LEAVES);
  return LEAVES;
}
