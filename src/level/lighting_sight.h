#pragma once

#include <cstdint>
#include <vector>

struct Level;

// Sight lines answered from the cells between their ends, where that is enough to know what
// Level::hasLineOfSight would say, and by that test otherwise.
namespace lighting {

// How many cells that are not floor lie in any rectangle of the grid.
class BlockedCells {
  public:
    void build(const Level& lvl);
    // Cells x0..x1, y0..y1, all inside the grid.
    std::uint32_t count(int x0, int y0, int x1, int y1) const {
        const std::size_t w = static_cast<std::size_t>(width) + 1;
        return sums[(y1 + 1) * w + x1 + 1] - sums[(y1 + 1) * w + x0] - sums[y0 * w + x1 + 1] +
               sums[y0 * w + x0];
    }
    // Whether the bounds argument holds for a line from here: inside the grid, on a grid
    // small enough that a line's rounding cannot carry it a whole half cell.
    bool boundsHold(float fromX, float fromY) const;
    int columns() const { return width; }
    int rows() const { return height; }

  private:
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> sums;  // (width + 1) x (height + 1), a zero row and column first
};

// Level::hasLineOfSight(fromX, fromY, x + 0.5, y + 0.5) for a floor cell (x, y). The points
// that test steps along move monotonically from the start towards the target and stop short
// of it by more than their rounding, so they stay in the rectangle of cells spanned by the
// start's and the target's: with nothing but floor there besides the start, the line is clear.
bool seesCell(const Level& lvl, const BlockedCells& blocked, float fromX, float fromY, int x,
              int y);

// Whether a source at (x, y) sees every floor cell within 15 cells of its own, by the same
// bounds: the cells there, less the edge rows and columns without floor, are all floor and
// hold its own cell, so every line between it and one of them stays on floor.
bool seesEveryCellInReach(const BlockedCells& blocked, float x, float y);

}  // namespace lighting
