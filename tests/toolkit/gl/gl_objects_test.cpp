// Off-screen buffers, shaders and vertex buffers in a real GL context.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "address_space.h"
#include "draw_app.h"
#include "ofAppTestRunner.h"
#include "ofMain.h"

namespace {

// Checks buffers, textures, shaders and vertex buffers by drawing small shapes and reading back
// pixels whose colours are known in advance. SetUp starts the runner, so a test body can create GL
// objects before its first frame. A test then passes its drawing to frame(), which installs it as
// the app's draw and runs one frame, and afterwards samples the window with at(). Where a failure
// is provoked, the library's messages are captured from stderr and compared too.
class GlObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new DrawApp;
    runner = std::make_unique<ofAppTestRunner>(app, 160, 120);
    runner->start();
    ofSetBackgroundColor(0, 0, 0);
  }
  // Runs one frame whose draw is f, and returns the window afterwards.
  void frame(std::function<void()> f) {
    // The function stays installed after the frame. The tests' lambdas capture locals by
    // reference, so no further frame may run once those locals are gone, unless a new function is
    // set first.
    app->onDraw = std::move(f);
    runner->frame();
  }
  ofColor at(int x, int y) { return runner->pixel(x, y); }

  // Not deleted here: the runner destroys the app it was given.
  DrawApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

using Rgb = std::array<int, 3>;
// Ints make a failed comparison print readable numbers. Alpha is left out, so EXPECT_RGB does not
// check it.
Rgb rgb(const ofColor& c) { return {c.r, c.g, c.b}; }
// The parentheses around Rgb{...} are needed because the preprocessor would otherwise split the
// braces at their commas into extra arguments.
#define EXPECT_RGB(colour, red, green, blue) EXPECT_EQ(rgb(colour), (Rgb{red, green, blue}))

// A rectangle texture of w x h whose texel (x, y) has red x and green y.
ofTexture coordinateTexture(int w, int h) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Coordinates are stored in single bytes, so they identify a texel only below 256. Texel
      // (20, 10) holds 20, 10, 0.
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 0;
    }
  ofTexture texture;
  texture.loadData(rgb.data(), w, h, GL_RGB);
  return texture;
}

}  // namespace

TEST_F(GlObjects, BufferDrawnAtOriginShowsEachPointWhereItWasDrawn) {
  ofFbo fbo;
  fbo.allocate(100, 80, GL_RGBA, 0);
  ASSERT_TRUE(fbo.isAllocated());
  frame([&] {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 0, 0);
    ofRect(10, 5, 4, 3);   // near the top: a flipped buffer would show it near the bottom
    ofSetColor(0, 0, 255);
    ofRect(90, 70, 10, 10);  // bottom-right corner
    fbo.end();
    ofSetColor(255, 255, 255);
    fbo.draw(0, 0);
  });
  // The rectangle covers columns 10 to 13 and rows 5 to 7, so (13, 7) is its last pixel while (14,
  // 5) and (10, 8) lie just outside.
  EXPECT_RGB(at(10, 5), 255, 0, 0);
  EXPECT_RGB(at(13, 7), 255, 0, 0);
  EXPECT_RGB(at(14, 5), 0, 0, 0);
  EXPECT_RGB(at(10, 8), 0, 0, 0);
  // Upside down, row 5 of 80 would appear at 80 - 1 - 5 = 74, the row sampled here.
  EXPECT_RGB(at(10, 80 - 6), 0, 0, 0);
  EXPECT_RGB(at(99, 79), 0, 0, 255);
  EXPECT_RGB(at(100, 79), 0, 0, 0);  // outside the buffer: the window's background
}

TEST_F(GlObjects, BufferDrawnElsewhereIsShiftedAndDrawingAfterEndGoesToTheWindow) {
  ofFbo fbo;
  fbo.allocate(40, 30, GL_RGBA, 0);
  frame([&] {
    ofSetColor(0, 255, 0);
    ofTranslate(5, 5);  // the window's transform must not leak into the buffer
    fbo.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 0, 0);
    ofRect(0, 0, 2, 2);
    fbo.end();
    ofSetColor(0, 255, 0);
    ofRect(100, 100, 3, 3);  // drawn with the window's own set-up again
    ofSetColor(255, 255, 255);
    fbo.draw(50, 20);
  });
  // The translation is still in force after the buffer ends: drawing at (50, 20) puts the buffer's
  // origin at (55, 25), and the green square moves from 100 to 105.
  EXPECT_RGB(at(55, 25), 255, 0, 0);
  EXPECT_RGB(at(57, 27), 0, 0, 0);
  EXPECT_RGB(at(105, 105), 0, 255, 0);
  EXPECT_RGB(at(104, 104), 0, 0, 0);
}

TEST_F(GlObjects, TexelCoordinatesOfTheBufferMatchItsDrawingCoordinates) {
  // What a shader reads at texel (x, y) must be what was drawn at (x, y).
  ofFbo fbo;
  fbo.allocate(64, 48, GL_RGBA, 0);
  frame([&] {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 255, 255);
    ofRect(7, 3, 1, 1);
    fbo.end();
  });
  // Reads the texture itself rather than the window, because a flip in the buffer and a second one
  // in its draw would cancel out on screen.
  const ofTextureData& data = fbo.getTextureReference().getTextureData();
  // Rectangle textures are addressed in whole texels instead of 0 to 1, which lets a shader use
  // drawing coordinates directly.
  EXPECT_EQ(data.textureTarget, static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
  std::vector<unsigned char> rgba(64 * 48 * 4);
  glBindTexture(data.textureTarget, data.textureID);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(data.textureTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(data.textureTarget, 0);
  auto red = [&](int x, int y) { return int(rgba[(y * 64 + x) * 4]); };
  EXPECT_EQ(red(7, 3), 255);
  // Row 44 is where the point would lie if the rows were stored in reverse.
  EXPECT_EQ(red(7, 48 - 1 - 3), 0);
}

TEST_F(GlObjects, NestedBuffersEachGetTheirOwnDrawing) {
  ofFbo outer, inner;
  outer.allocate(50, 50, GL_RGBA, 0);
  inner.allocate(20, 20, GL_RGBA, 0);
  frame([&] {
    outer.begin();
    ofClear(0, 0, 0, 255);
    inner.begin();
    ofClear(0, 0, 255, 255);
    // Has to return to the outer buffer, not to the window, or the red square below would miss it.
    inner.end();
    ofSetColor(255, 0, 0);
    ofRect(30, 30, 5, 5);  // back in the outer buffer, at its size
    ofSetColor(255, 255, 255);
    inner.draw(0, 0);
    outer.end();
    outer.draw(0, 0);
  });
  // The inner buffer fills 0 to 19 and the red square 30 to 34, so (25, 25) between them shows the
  // outer buffer's own clear colour.
  EXPECT_RGB(at(5, 5), 0, 0, 255);
  EXPECT_RGB(at(32, 32), 255, 0, 0);
  EXPECT_RGB(at(25, 25), 0, 0, 0);
}

TEST_F(GlObjects, MultisampledBufferResolvesIntoItsTexture) {
  ofFbo fbo;
  fbo.allocate(40, 40, GL_RGBA, 4);
  ASSERT_TRUE(fbo.isAllocated());
  frame([&] {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(0, 255, 0);
    ofRect(10, 10, 10, 10);
    fbo.end();
    ofSetColor(255, 255, 255);
    // Drawing samples the texture, so the multisampled picture must have been resolved into it by
    // now.
    fbo.draw(0, 0);
  });
  EXPECT_RGB(at(15, 15), 0, 255, 0);
  EXPECT_RGB(at(5, 5), 0, 0, 0);
}

TEST_F(GlObjects, UnusableBufferSizeIsReportedAndDrawsNothing) {
  ofFbo fbo;
  // Capture spans the allocation and the frame, so messages from either end up in the log.
  testing::internal::CaptureStderr();
  fbo.allocate(0, 10, GL_RGBA, 0);
  frame([&] {
    fbo.begin();
    ofSetColor(255, 0, 0);
    ofRect(0, 0, 10, 10);  // no buffer: this reaches the window
    fbo.end();
    fbo.draw(50, 50);
  });
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fbo.isAllocated());
  EXPECT_NE(log.find("[error] ofFbo: cannot allocate a 0 x 10 buffer"), std::string::npos) << log;
  // Red in the window shows that begin and end on an unallocated buffer leave the drawing target
  // alone.
  EXPECT_RGB(at(5, 5), 255, 0, 0);
}

// The fragment stage alone, fed by the fixed-function vertex stage: colour
// from tex0 (unit 0, the texture being drawn), alpha from maskTex's red.
const char* maskSource =
    "#version 120\n#extension GL_ARB_texture_rectangle : enable\n"
    "uniform sampler2DRect tex0; uniform sampler2DRect maskTex;\n"
    "void main() { vec2 pos = gl_TexCoord[0].st;\n"
    "  gl_FragColor = vec4(texture2DRect(tex0, pos).rgb, texture2DRect(maskTex, pos).r); }";

TEST_F(GlObjects, ShaderReadsTheDrawnTextureAndOneSetOnAnotherUnit) {
  ofShader shader;
  ASSERT_TRUE(shader.setupShaderFromSource(GL_FRAGMENT_SHADER, maskSource));
  ASSERT_TRUE(shader.linkProgram());
  ofTexture picture = coordinateTexture(100, 100);
  ofFbo mask;
  mask.allocate(160, 120, GL_RGBA, 0);
  // Starts at -1 so that the 0 expected later can only have come from GL.
  GLint activeAfterSet = 0, boundOnUnit1AfterEnd = -1;
  frame([&] {
    mask.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 255, 255);
    ofRect(20, 10, 30, 20);
    mask.end();
    ofEnableAlphaBlending();
    shader.begin();
    shader.setUniformTexture("maskTex", mask.getTextureReference(), 1);
    // Unit 0 must be active again after the mask is set on unit 1, since the picture drawn next is
    // read through tex0 on unit 0.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeAfterSet);
    ofSetColor(255, 255, 255);
    picture.draw(0, 0);
    shader.end();
    // The binding query answers for the active unit, so unit 1 is selected to see whether end
    // released the mask, then unit 0 is put back.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &boundOnUnit1AfterEnd);
    glActiveTexture(GL_TEXTURE0);
    ofDisableAlphaBlending();
  });
  EXPECT_EQ(activeAfterSet, GL_TEXTURE0);
  EXPECT_EQ(boundOnUnit1AfterEnd, 0);
  // Inside the mask: the picture's texel at the same position.
  EXPECT_RGB(at(20, 10), 20, 10, 0);
  // The mask's white area spans columns 20 to 49 and rows 10 to 29. This is its last pixel, and
  // (50, 29) is the first one past it.
  EXPECT_RGB(at(49, 29), 49, 29, 0);
  // Outside: mask 0, so the black background.
  EXPECT_RGB(at(50, 29), 0, 0, 0);
  EXPECT_RGB(at(19, 10), 0, 0, 0);
}

TEST_F(GlObjects, ShaderErrorsGoToTheLogAndLeaveFixedFunctionDrawing) {
  struct Case {
    const char* name;
    const char* source;
    bool compiles;
    const char* logged;
  };
  // The first source lacks a semicolon and fails to compile. The second calls a function that is
  // declared but has no body, which compiles and fails only at linking.
  const Case cases[] = {
      {"syntax", "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }", false,
       "[error] ofShader: fragment shader failed to compile: "},
      {"undefined function", "#version 120\nvec4 colour();\nvoid main() { gl_FragColor = colour(); }",
       true, "[error] ofShader: program failed to link: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ofShader shader;
    testing::internal::CaptureStderr();
    bool compiled = shader.setupShaderFromSource(GL_FRAGMENT_SHADER, c.source);
    bool linked = shader.linkProgram();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(compiled, c.compiles);
    EXPECT_FALSE(linked);
    EXPECT_FALSE(shader.isLoaded());
    size_t at = log.find(c.logged);
    ASSERT_NE(at, std::string::npos) << log;
    // The line must run on past the expected prefix, which shows that the driver's own explanation
    // was appended.
    EXPECT_GT(log.find('\n', at), at + std::string(c.logged).size()) << "no message from GL";
    frame([&] {
      shader.begin();
      ofSetColor(0, 255, 0);
      ofRect(0, 0, 10, 10);
      shader.end();
    });
    // The local variable at, a position in the log, hides the fixture's method, hence this->.
    EXPECT_RGB(this->at(5, 5), 0, 255, 0);
  }
}

TEST_F(GlObjects, VertexBufferDrawsTheAskedRangeOfItsPoints) {
  // The half puts each point at a pixel's centre, so (10.5, 10.5) lights pixel (10, 10) without
  // depending on rounding.
  std::vector<ofVec2f> points = {{10.5f, 10.5f}, {20.5f, 10.5f}, {30.5f, 10.5f}};
  ofVbo vbo;
  vbo.setVertexData(points.data(), 3, GL_DYNAMIC_DRAW);
  frame([&] {
    ofSetColor(255, 255, 0);
    // Starts at point 1 and takes two, so the point at (10, 10) must stay dark.
    vbo.draw(GL_POINTS, 1, 2);
  });
  EXPECT_RGB(at(10, 10), 0, 0, 0);
  EXPECT_RGB(at(20, 10), 255, 255, 0);
  EXPECT_RGB(at(30, 10), 255, 255, 0);

  // A new upload replaces the old points, a larger one included.
  points = {{40.5f, 40.5f}, {41.5f, 40.5f}, {42.5f, 40.5f}, {43.5f, 40.5f}};
  vbo.setVertexData(points.data(), 4, GL_DYNAMIC_DRAW);
  frame([&] {
    ofSetColor(255, 255, 255);
    vbo.draw(GL_POINTS, 0, 4);
  });
  EXPECT_RGB(at(20, 10), 0, 0, 0);
  EXPECT_RGB(at(43, 40), 255, 255, 255);
}

TEST_F(GlObjects, VertexBufferRangeBeyondTheUploadIsCut) {
  std::vector<ofVec2f> points = {{10.5f, 10.5f}, {20.5f, 10.5f}};
  ofVbo vbo;
  vbo.setVertexData(points.data(), 2, GL_STATIC_DRAW);
  testing::internal::CaptureStderr();
  frame([&] {
    ofSetColor(255, 255, 255);
    // Of the two uploaded points, a range starting at 1 leaves a single one to draw, at (20, 10).
    vbo.draw(GL_POINTS, 1, 1000000);
  });
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[warning] ofVbo: draw of vertices 1..1000000 cut to the 2 uploaded"),
            std::string::npos)
      << log;
  EXPECT_RGB(at(10, 10), 0, 0, 0);
  EXPECT_RGB(at(20, 10), 255, 255, 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlObjects, FailedVertexUploadIsLoggedOnceAndDrawsOnlyWhatIsThere) {
  // 512 MB of untouched zero pages to upload, with only 128 MB to spare.
  SKIP_WITHOUT_ADDRESS_SPACE_LIMIT();
  const size_t bytes = size_t(512) << 20;
  // Mapped before the limit is set, because 512 MB would not fit under it. Pages that are only
  // reserved take address space but hardly any memory.
  void* source = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(source, MAP_FAILED);
  const int count = static_cast<int>(bytes / sizeof(ofVec2f));
  ofVbo vbo;
  std::vector<ofVec2f> points = {{10.5f, 10.5f}, {20.5f, 10.5f}};
  testing::internal::CaptureStderr();
  {
    AddressSpaceLimit limit(size_t(128) << 20);
    ASSERT_TRUE(limit.active());
    // Three failing rounds against an exact comparison of the whole log show that the message is
    // not repeated.
    for (int i = 0; i < 3; i++) {
      vbo.setVertexData(static_cast<const ofVec2f*>(source), count, GL_DYNAMIC_DRAW);
      frame([&] {
        ofSetColor(255, 255, 255);
        vbo.draw(GL_POINTS, 0, count);
      });
    }
  }
  std::string log = testing::internal::GetCapturedStderr();
  munmap(source, bytes);
  EXPECT_EQ(log, "[error] ofVbo: out of memory for " + std::to_string(count) + " vertices\n");
  EXPECT_EQ(vbo.getNumVertices(), 0);
  // Zeroed vertices would all land at the window's corner, so a dark pixel there shows that the
  // draw put nothing out.
  EXPECT_RGB(at(0, 0), 0, 0, 0);

  // Memory back: uploads and drawing work again, and a new failure would be
  // said again.
  vbo.setVertexData(points.data(), 2, GL_DYNAMIC_DRAW);
  frame([&] {
    ofSetColor(255, 255, 255);
    vbo.draw(GL_POINTS, 0, 2);
  });
  EXPECT_EQ(vbo.getNumVertices(), 2);
  EXPECT_RGB(at(20, 10), 255, 255, 255);
}

TEST_F(GlObjects, ObjectsReleaseTheirGlNamesOnceAndMovesKeepThem) {
  GLuint fboName = 0, textureName = 0, programName = 0, bufferName = 0;
  {
    ofFbo fbo;
    fbo.allocate(8, 8, GL_RGBA, 0);
    ofShader shader;
    shader.setupShaderFromSource(GL_FRAGMENT_SHADER, maskSource);
    shader.linkProgram();
    ofVbo vbo;
    ofVec2f point(1, 1);
    vbo.setVertexData(&point, 1, GL_STATIC_DRAW);

    // Moved into new owners: the names stay alive while those exist.
    ofFbo fbo2 = std::move(fbo);
    ofShader shader2 = std::move(shader);
    ofVbo vbo2 = std::move(vbo);
    // Read from the new owners into variables that outlive the scope, so the same names can be
    // tested after the destructors have run.
    fboName = fbo2.getFbo();
    textureName = fbo2.getTextureReference().getTextureData().textureID;
    programName = shader2.getProgram();
    bufferName = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, reinterpret_cast<GLint*>(&bufferName));
    EXPECT_TRUE(glIsFramebuffer(fboName));
    EXPECT_TRUE(glIsTexture(textureName));
    EXPECT_TRUE(glIsProgram(programName));
    EXPECT_TRUE(vbo2.getIsAllocated());
    // The moved-from buffer is destroyed in this scope too, so it must no longer claim the name,
    // or it would be deleted twice.
    EXPECT_FALSE(fbo.isAllocated());
  }
  // GL answers false for deleted names, so these checks show that the new owners released theirs.
  EXPECT_FALSE(glIsFramebuffer(fboName));
  EXPECT_FALSE(glIsTexture(textureName));
  EXPECT_FALSE(glIsProgram(programName));
}
