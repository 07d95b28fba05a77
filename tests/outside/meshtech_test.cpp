// The model-instance service: node matrices are kept per instance and node.
#include <gtest/gtest.h>

#include "i_meshtech.h"
#include "world_fixture.h"

namespace {

t_matrix Translated(float x, float y, float z) {
  t_matrix m;
  matrix_translation(&m, x, y, z);
  return m;
}

// Compares elements exactly, with no tolerance, so a matrix passes only if it comes back with
// equal values; a NaN element would never match.
bool SameMatrix(const t_matrix& a, const t_matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

TEST(MeshtechTest, EachInstanceAndNodeKeepsItsOwnMatrix) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech");
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  ASSERT_NE(mesh, nullptr);

  const t_matrix a = Translated(1, 2, 3), b = Translated(4, 5, 6), c = Translated(7, 8, 9);
  // The three keys (1,5), (2,5) and (1,6) overlap in instance or node, so a store keyed by just
  // one of the two would overwrite a matrix before the reads below.
  EXPECT_EQ(mesh->set_node_matrix(1, 5, &a, nullptr, 1), 0);
  EXPECT_EQ(mesh->set_node_matrix(2, 5, &b, nullptr, 1), 0);
  EXPECT_EQ(mesh->set_node_matrix(1, 6, &c, mesh, 1), 0);

  t_matrix out;
  EXPECT_EQ(mesh->get_node_matrix(1, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, a));
  // Reusing out is deliberate enough to matter: it still holds a, so a read that returned 0
  // without writing would fail the comparison with b.
  EXPECT_EQ(mesh->get_node_matrix(2, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, b));
  EXPECT_EQ(mesh->get_node_matrix(1, 6, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, c));

  // A node placed again takes the new matrix.
  EXPECT_EQ(mesh->set_node_matrix(1, 5, &c, nullptr, 1), 0);
  EXPECT_EQ(mesh->get_node_matrix(1, 5, &out, 0), 0);
  EXPECT_TRUE(SameMatrix(out, c));
}

TEST(MeshtechTest, UnknownNodesLeaveTheCallersMatrixAlone) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_meshtech:meshtech");
  auto* mesh = Find<i_meshtech>(man, "i_meshtech:meshtech");
  ASSERT_NE(mesh, nullptr);
  const t_matrix a = Translated(1, 2, 3);
  EXPECT_EQ(mesh->set_node_matrix(1, 0, &a, nullptr, 1), 1);  // node 0 is no node
  // A null matrix must return 1 and store nothing, which the read of node 2 below confirms.
  EXPECT_EQ(mesh->set_node_matrix(1, 2, nullptr, nullptr, 1), 1);

  t_matrix out;  // identity, as callers set it
  EXPECT_EQ(mesh->get_node_matrix(1, 0, &out, 0), 1);
  EXPECT_EQ(mesh->get_node_matrix(1, 2, &out, 0), 1);
  EXPECT_EQ(mesh->get_node_matrix(9, 9, &out, 0), 1);
  // One comparison covers all three failed reads, since out is never reset between them.
  EXPECT_TRUE(SameMatrix(out, t_matrix()));
  EXPECT_EQ(mesh->get_node_matrix(1, 2, nullptr, 0), 1);
}

}  // namespace
