// A GLSL program built from source strings. Compile and link errors go to
// the toolkit log; the object releases its program and shaders itself.
#pragma once
#include <GL/glew.h>

#include <string>
#include <vector>

class ofTexture;

class ofShader {
 public:
  ofShader() = default;
  ~ofShader();
  ofShader(const ofShader&) = delete;
  ofShader& operator=(const ofShader&) = delete;
  ofShader(ofShader&& other) noexcept;
  ofShader& operator=(ofShader&& other) noexcept;

  // Compiles one stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER) and attaches it
  // to the program. False, with the compiler's message in the log, on error.
  bool setupShaderFromSource(GLenum type, const std::string& source);
  // Links what was attached; a stage that is missing keeps the fixed-function
  // one. False, with the linker's message in the log, on error.
  bool linkProgram();
  bool isLoaded() const { return linked_; }
  void unload();

  // Between begin and end the program replaces the fixed-function stages.
  // Nothing happens while the program is not linked.
  void begin();
  void end();

  // Binds the texture on the given unit and points the sampler uniform at
  // it; unit 0 is active again afterwards. Call between begin and end; the
  // textures bound this way are unbound again by end.
  void setUniformTexture(const std::string& name, const ofTexture& texture, int unit);

  GLuint getProgram() const { return program_; }

 private:
  void release();
  struct BoundUnit {
    int unit;
    GLenum target;
  };
  GLuint program_ = 0;
  std::vector<GLuint> shaders_;
  std::vector<BoundUnit> boundUnits_;
  bool linked_ = false;
  bool active_ = false;
};
