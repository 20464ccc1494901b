// Merging the columns of a postordered elimination tree into supernodes, or into the fronts of QR.
//
// Every column starts as a supernode of its own. A child is merged into its parent, which inherits
// its columns and its children; a supernode goes by the position of its topmost column until
// renumber() makes its columns consecutive.
#pragma once

#include "core/carver.h"
#include "symbolic/elimination_tree.h"

#include <cstdint>
#include <span>

namespace norv {

class SupernodeForest {
 public:
  // `count` holds the column counts. `work` lends 4n 32-bit entries, in one piece.
  SupernodeForest(Weights weights, Permutation ordering, std::span<int32_t> parent,
                  std::span<int32_t> count, Carver work);

  // The weight of the columns of a supernode, and of its rows, those columns among them.
  int32_t width(int k) const { return nodes_[k].width; }
  int32_t count(int k) const { return count_[k]; }

  // Whether merging would store no zeros.
  bool fitsExactly(int child, int k) const { return count(child) - width(child) == count(k); }

  // From the roots down, offers each supernode k its children, inherited ones too, and merges those
  // for which accept(child, k) is true. The widths and counts change after accept has returned.
  template <typename Accept>
  void mergeWhere(Accept&& accept) {
    for (int k = ordering_.size() - 1; k >= 0; --k) {
      if (!isSupernode(k)) continue;
      int32_t* chainEnd = endOfChain(&nodes_[k].nextColumn);
      int32_t* childrenEnd = endOfSiblings(&nodes_[k].firstChild);
      for (int32_t* link = &nodes_[k].firstChild; *link != kNoNode;) {
        const int c = *link;
        Node& child = nodes_[c];
        if (!accept(c, k)) {
          link = &child.nextSibling;
          continue;
        }
        *chainEnd = c;
        chainEnd = endOfChain(chainEnd);
        *link = child.nextSibling;
        if (*link == kNoNode) childrenEnd = link;
        *childrenEnd = child.firstChild;
        childrenEnd = endOfSiblings(childrenEnd);
        count_[k] += child.width;
        nodes_[k].width += child.width;
        child.width = 0;
      }
    }
  }

  // Ends the merging and returns S, the number of supernodes. The ordering is changed to give
  // supernode s the positions from starts[s] up to starts[s + 1], and columns of weight 0 those
  // from starts[S] on. The first S parents and counts become those of the supernodes.
  int renumber(std::span<int32_t> starts);

 private:
  struct Node {
    int32_t width;       // 0 once merged into another.
    int32_t nextColumn;  // The chain of a supernode's columns starts at its topmost.
    int32_t firstChild;
    int32_t nextSibling;
  };

  bool isSupernode(int k) const { return nodes_[k].width > 0; }

  int32_t* endOfChain(int32_t* link) {
    while (*link != kNoNode) link = &nodes_[*link].nextColumn;
    return link;
  }

  int32_t* endOfSiblings(int32_t* link) {
    while (*link != kNoNode) link = &nodes_[*link].nextSibling;
    return link;
  }

  Permutation ordering_;
  std::span<int32_t> parent_;
  std::span<int32_t> count_;
  std::span<Node> nodes_;
};

}  // namespace norv
