#include "level/level_draw.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "app/game.h"
#include "app/main_loop.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "gl_support.h"
#include "level/level.h"
#include "level/stress_map.h"
#include "world/step.h"

namespace {

// Feedback through a fixed oblique projection from which world positions can be recovered:
// window x = 100 + 100 X + 20 Y, window y = 100 + 100 Z + 15 Y, depth grows with Y.
constexpr float kScale = 100, kSlantX = 20, kSlantY = 15;

struct Vertex {
    float x, y, z;  // world
    float shade;    // red of the vertex colour (all drawing is grey)
};

using Key = std::tuple<int, int, int, int, int, int>;  // a face's world box, in tenths

struct Face {
    Key box;
    std::vector<Vertex> vertices;
    bool top() const { return std::get<2>(box) == std::get<3>(box); }
};

// Every face the level emits, culling off, keyed by its world box: a quad split into two
// triangles on the way through the pipeline is still one face.
std::map<Key, Face> drawnFaces() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    const GLfloat m[16] = {kScale, 0,      0, 0, kSlantX, kSlantY, 1, 0,
                           0,      kScale, 0, 0, 100,     100,     0, 1};
    glLoadMatrixf(m);
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawLevel(level);
    const int n = glRenderMode(GL_RENDER);
    glEnable(GL_CULL_FACE);

    // Depth of world height 0 and 1 under this projection.
    const auto depthOf = [](float y) { return (10.0f - y) / 20.0f; };
    std::map<Key, Face> faces;
    for (int i = 0; i < n;) {
        const int token = static_cast<int>(buffer[static_cast<std::size_t>(i++)]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(buffer[static_cast<std::size_t>(i++)]);
        std::vector<Vertex> vs;
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int k = 0; k < count; ++k, i += 7) {
            const float* v = &buffer[static_cast<std::size_t>(i)];
            const float y = (v[2] - depthOf(0)) / (depthOf(1) - depthOf(0));
            Vertex w{(v[0] - 100 - kSlantX * y) / kScale, y, (v[1] - 100 - kSlantY * y) / kScale,
                     v[3]};
            vs.push_back(w);
            const float c[3] = {w.x, w.y, w.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        const auto tenth = [](float f) { return static_cast<int>(std::lround(f * 10)); };
        const Key key{tenth(lo[0]), tenth(hi[0]), tenth(lo[1]),
                      tenth(hi[1]), tenth(lo[2]), tenth(hi[2])};
        Face& face = faces[key];
        face.box = key;
        face.vertices.insert(face.vertices.end(), vs.begin(), vs.end());
    }
    return faces;
}

struct FaceCount {
    int floorTops, wallTops, sides;
};

FaceCount countFaces(const std::map<Key, Face>& faces) {
    FaceCount c{0, 0, 0};
    for (const auto& [key, face] : faces) {
        if (!face.top()) {
            c.sides += 1;
        } else if (std::get<2>(key) == 10) {
            c.wallTops += 1;
        } else {
            c.floorTops += 1;
        }
    }
    return c;
}

// A side face lying in the plane world x = x0 (or z = z0) within cell row z (or column x).
bool hasSideAtX(const std::map<Key, Face>& faces, int x0, int z) {
    return faces.count(Key{x0 * 10, x0 * 10, 0, 10, z * 10, z * 10 + 10}) != 0;
}

}  // namespace

TEST(LevelDraw, WallsEmitTopAndOnlyTheSidesNoWallHides) {
    // Rows as in a map picture: the left column is the highest cell x.
    struct Case {
        std::string name;
        std::vector<std::string> rows;
        FaceCount expected;
    };
    const Case cases[] = {
        {"a lone wall on the grid's edge", {"#"}, {0, 1, 4}},
        {"a stone wall surrounded by floor", {"...", ".#.", "..."}, {8, 1, 4}},
        {"a breakable wall surrounded by floor", {"...", ".+.", "..."}, {8, 1, 4}},
        {"two walls sharing a side", {"....", ".##.", "...."}, {10, 2, 6}},
        {"a block of four walls", {"##", "##"}, {0, 4, 8}},
        {"a wall beside a void cell", {"# "}, {0, 1, 4}},
        {"void only", {"  ", "  "}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gltest::resetWorld();
        gltest::fillLevel(c.rows, 0.5f);
        const auto faces = drawnFaces();
        const FaceCount got = countFaces(faces);
        EXPECT_EQ(got.floorTops, c.expected.floorTops);
        EXPECT_EQ(got.wallTops, c.expected.wallTops);
        EXPECT_EQ(got.sides, c.expected.sides);
    }

    // The shared side of the pair is the plane x = 2 in row 1; the outer ends are drawn.
    gltest::resetWorld();
    gltest::fillLevel({"....", ".##.", "...."}, 0.5f);
    const auto pair = drawnFaces();
    EXPECT_FALSE(hasSideAtX(pair, 2, 1));
    EXPECT_TRUE(hasSideAtX(pair, 1, 1));
    EXPECT_TRUE(hasSideAtX(pair, 3, 1));

    // Next to a void cell (x = 0) the wall (x = 1) shows its side toward the hole.
    gltest::resetWorld();
    gltest::fillLevel({"# "}, 0.5f);
    EXPECT_TRUE(hasSideAtX(drawnFaces(), 1, 0));
}

TEST(LevelDraw, VertexColoursAreTheCornerLightsAndSidesAreBrighter) {
    gltest::resetWorld();
    gltest::fillLevel({"#..", ".#.", "..+"}, 0.0f);
    // A distinct value at every corner, all low enough that 1.1 times them stays below 1.
    for (std::size_t i = 0; i < level.cornerLight.size(); ++i) {
        level.cornerLight[i] = 0.05f + 0.05f * static_cast<float>(i);
    }
    const auto faces = drawnFaces();
    ASSERT_EQ(faces.size(), 9u + 3u * 4u);
    int checked = 0;
    for (const auto& [key, face] : faces) {
        for (const Vertex& v : face.vertices) {
            const float l = level.corner(static_cast<int>(std::lround(v.x)),
                                         static_cast<int>(std::lround(v.z)));
            EXPECT_NEAR(v.shade, face.top() ? l : 1.1f * l, 0.002f)
                << "vertex at " << v.x << "," << v.y << "," << v.z;
            checked += 1;
        }
    }
    EXPECT_GE(checked, 21 * 4);
}

TEST(LevelDraw, VoidCellsShowTheClearColour) {
    gltest::resetWorld();
    // Floor all round a hole in the middle, fully lit; no textures, so floors are white.
    gltest::fillLevel({".....", ".. ..", "....."}, 1.0f);
    const unsigned boards = boardsTexture;
    boardsTexture = 0;
    game.cameraMode = 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setPerspectiveView();
    placeCamera();
    drawLevel(level);
    boardsTexture = boards;

    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    const auto pixelAt = [&](double x, double z) {
        GLdouble wx, wy, wz;
        gluProject(x, 0.0, z, model, proj, view, &wx, &wy, &wz);
        return gltest::readFrame().at(static_cast<int>(wx), static_cast<int>(wy));
    };
    EXPECT_EQ(pixelAt(2.5, 1.5), (std::array<int, 3>{0, 0, 0})) << "the hole";
    EXPECT_EQ(pixelAt(1.5, 1.5), (std::array<int, 3>{255, 255, 255})) << "floor beside it";
    EXPECT_EQ(pixelAt(3.5, 1.5), (std::array<int, 3>{255, 255, 255})) << "floor beside it";
    // Outside the grid nothing is drawn either.
    EXPECT_EQ(pixelAt(-1.5, 1.5), (std::array<int, 3>{0, 0, 0}));
}

TEST(LevelDraw, LeavesTheEntityBlendStateAndTriesTheFlareOnce) {
    namespace fs = std::filesystem;
    const std::string flare = gltest::workDir() + "/gfx/flare.tga";
    fs::rename(flare, flare + ".away");
    gltest::resetWorld();
    gltest::fillLevel({"..", ".."}, 0.5f);
    flareTexture = 0;
    setPerspectiveView();
    placeCamera();
    testing::internal::CaptureStdout();
    drawLevel(level);
    const unsigned name = flareTexture;
    fs::rename(flare + ".away", flare);
    drawLevel(level);
    drawLevel(level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not load flare");
    EXPECT_EQ(flareTexture, name) << "a failed load is not retried";
    EXPECT_NE(name, 0u);

    GLint bound = 0, src = 0, dst = 0;
    GLboolean depthWrites = GL_TRUE;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(static_cast<unsigned>(bound), flareTexture);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(depthWrites, GL_FALSE);

    // A working flare for the tests that follow.
    flareTexture = 0;
    drawLevel(level);
}

TEST(LevelDraw, DarknessDarkensAndTheLightsAfterItStillBrighten) {
    // Grey floor; a darkness source, then lights, in list order. Were the darkening blend
    // left on after the darkness, the lights would darken too.
    gltest::resetWorld();
    gltest::fillLevel({".......", ".......", "......."}, 0.5f);
    const unsigned boards = boardsTexture;
    boardsTexture = 0;
    const auto add = [](float x, float y, float light) {
        auto* e = new Entity();
        e->x = x;
        e->y = y;
        e->light = light;
        level.entities.push_back(e);
    };
    add(1.5f, 1.5f, 0.85f);
    add(3.5f, 1.5f, -1.0f);
    add(5.5f, 1.5f, 0.85f);
    game.cameraMode = 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setPerspectiveView();
    placeCamera();
    drawLevel(level);
    boardsTexture = boards;

    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_COLOR);

    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    const gltest::Frame f = gltest::readFrame();
    const auto shade = [&](double x, double z) {
        GLdouble wx, wy, wz;
        gluProject(x, 0.5, z, model, proj, view, &wx, &wy, &wz);
        return f.at(static_cast<int>(wx), static_cast<int>(wy))[0];
    };
    const int floor = shade(2.5, 0.3);
    EXPECT_NEAR(floor, 128, 3);
    EXPECT_LT(shade(3.5, 1.5), floor - 60) << "darkness";
    EXPECT_GT(shade(1.5, 1.5), floor + 60) << "light before the darkness";
    EXPECT_GT(shade(5.5, 1.5), floor + 60) << "light after the darkness";
}

namespace {

// The frame the game draws against the one of one block per cell and per square with
// nothing left out; both saved for a look when they differ. The driver may shade a few
// pixels a level or two apart when the draws it is given are split differently, which is all
// that is allowed. At least `lit` pixels must show the lit map.
void expectPlainFrame(const std::string& label, int lit) {
    gltest::Frame frames[2];
    for (const bool plain : {false, true}) {
        plainLevelDrawing = plain;
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setPerspectiveView();
        placeCamera();
        drawLevel(level);
        frames[plain ? 1 : 0] = gltest::readFrame();
    }
    plainLevelDrawing = false;
    EXPECT_GT(frames[1].count(0, 0, 799, 599, [](const auto& p) { return p[0] > 60; }), lit);
    int off = 0;
    for (std::size_t i = 0; i < frames[0].rgb.size(); ++i) {
        off += std::abs(frames[0].rgb[i] - frames[1].rgb[i]) > 3 ? 1 : 0;
    }
    EXPECT_EQ(off, 0);
    if (off != 0) {
        gltest::writePng(std::string(BRIMVALE_TEST_OUTPUT) + "/runs-" + label + ".png", frames[0]);
        gltest::writePng(std::string(BRIMVALE_TEST_OUTPUT) + "/plain-" + label + ".png", frames[1]);
    }
}

// A stress map with a player, lights and darkness sources that have puffed smoke for a while,
// every corner lit, so a run or a row wrongly left out shows.
void buildLitStressMap(int size, int lights) {
    StressMapOptions options;
    options.size = size;
    options.lights = lights;
    options.player = true;
    options.darkness = 4;
    buildStressMap(level, options);
    ASSERT_NE(level.player, nullptr);
    const std::size_t built = level.entities.size();
    const world::KeySet none;
    world::Events events;
    world::StepContext ctx{level, none, events};
    for (int i = 0; i < 150; ++i) {
        world::entityStep(ctx);
    }
    EXPECT_GT(level.entities.size(), built) << "the darkness puffs smoke";
    std::fill(level.cornerLight.begin(), level.cornerLight.end(), 0.8f);
}

}  // namespace

// Runs of one texture in one block, rows and columns out of view skipped, runs and entities
// wholly off screen left out, and the entities' squares batched into blocks give the plain
// frame: on a big map under the follow camera (most of it off screen, runs cut at every edge
// of the view) and under the overview camera, with lights, darkness sources and their smoke.
TEST(LevelDraw, RunsCullingAndBatchedEntitiesKeepEveryPixel) {
    gltest::resetWorld();
    gltest::writeMap("tiles", {"#+.", "...", "#+."}, 50);
    ASSERT_TRUE(level.load("tiles"));  // makes the three tile textures
    struct Case {
        const char* label;
        int size;
        int camera;
        float playerX, playerY;
    };
    const Case cases[] = {
        {"128 follow, corner", 128, 1, 6.5f, 6.5f},
        {"128 follow, middle", 128, 1, 64.5f, 70.5f},
        {"128 follow, far edge", 128, 1, 120.5f, 124.5f},
        {"40 overview", 40, 0, 20.5f, 20.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        buildLitStressMap(c.size, 10);
        level.player->x = c.playerX;
        level.player->y = c.playerY;
        game.cameraMode = c.camera;
        expectPlainFrame(c.label, 200000);
    }
    level.clear();
}

// The follow camera scrolled across a map far bigger than the view, through its corners and
// along its edges, and the overview camera over its middle: only the rows and columns in view
// are visited, lights far off are turned away by them, and the frame is still the plain one.
TEST(LevelDraw, BigMapScrolledAcrossDrawsThePlainFrame) {
    gltest::resetWorld();
    gltest::writeMap("tiles", {"#+.", "...", "#+."}, 50);
    ASSERT_TRUE(level.load("tiles"));
    // Lights all over, so some stand on every edge of every view.
    buildLitStressMap(512, 4096);
    struct Stop {
        const char* label;
        float x, y;
    };
    const Stop stops[] = {
        {"near corner", 0.5f, 0.5f},       {"near edge", 3.5f, 260.5f},
        {"far-left corner", 1.5f, 511.5f}, {"middle", 256.5f, 256.5f},
        {"between", 377.5f, 141.5f},       {"far edge", 300.5f, 510.5f},
        {"right edge", 511.5f, 90.5f},     {"far corner", 511.5f, 511.5f},
    };
    game.cameraMode = 1;
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.label);
        level.player->x = s.x;
        level.player->y = s.y;
        // In a corner the map covers a little over a quarter of the screen.
        expectPlainFrame(std::string("512 follow, ") + s.label, 100000);
    }
    SCOPED_TRACE("overview");
    game.cameraMode = 0;
    expectPlainFrame("512 overview", 200000);
    level.clear();
}
