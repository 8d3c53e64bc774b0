// GLSL programs from source strings.
#include "ofShader.h"

#include <utility>

#include "ofGLContext.h"
#include "ofLog.h"
#include "ofTexture.h"

namespace {

// Builds GLSL programs from source strings and tracks their use. Each setupShaderFromSource()
// compiles one stage and attaches it to a shared program, linkProgram() links them, and begin()
// puts the result in use. Uniform textures can be set only between begin() and end(); their units
// are recorded so that end() can unbind them. GL names belong to one object at a time and are
// deleted on release if a context is current.
const char* stageName(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_FRAGMENT_SHADER: return "fragment";
    case GL_GEOMETRY_SHADER: return "geometry";
    default: return "unknown";
  }
}

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating null, so 1 still means an empty log.
  if (length <= 1) return "";
  std::string text(static_cast<size_t>(length), '\0');
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  // Cuts the text at its first null: a log of "error" reports length 6 and ends up 5 characters
  // long.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return "";
  std::string text(static_cast<size_t>(length), '\0');
  glGetProgramInfoLog(program, length, nullptr, text.data());
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

}  // namespace

ofShader::~ofShader() { release(); }

ofShader::ofShader(ofShader&& other) noexcept { *this = std::move(other); }

// Frees this object's own program first, then empties the source so its destructor deletes
// nothing. The active flag and bound units move too, so end() belongs to the new object.
ofShader& ofShader::operator=(ofShader&& other) noexcept {
  if (this != &other) {
    release();
    program_ = std::exchange(other.program_, 0);
    shaders_ = std::move(other.shaders_);
    other.shaders_.clear();
    boundUnits_ = std::move(other.boundUnits_);
    other.boundUnits_.clear();
    linked_ = std::exchange(other.linked_, false);
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

void ofShader::release() {
  if (ofInternal::glContextCurrent()) {
    // GL puts off deleting a program that is in use, so it is taken out of use first.
    if (active_) glUseProgram(0);
    for (GLuint shader : shaders_) {
      // A shader still attached to a program would only be marked for deletion; detaching lets it
      // go at once.
      if (program_) glDetachShader(program_, shader);
      glDeleteShader(shader);
    }
    if (program_) glDeleteProgram(program_);
  }
  shaders_.clear();
  boundUnits_.clear();
  program_ = 0;
  linked_ = false;
  active_ = false;
}

void ofShader::unload() { release(); }

// A stage that fails to compile is deleted and never attached, leaving the stages added earlier as
// they were.
bool ofShader::setupShaderFromSource(GLenum type, const std::string& source) {
  if (!ofInternal::glContextCurrent()) {
    ofLog(OF_LOG_ERROR, "ofShader: no GL context for the %s shader", stageName(type));
    return false;
  }
  GLuint shader = glCreateShader(type);
  if (!shader) {
    ofLog(OF_LOG_ERROR, "ofShader: could not create a %s shader", stageName(type));
    return false;
  }
  const char* text = source.c_str();
  GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  std::string log = shaderLog(shader);
  if (compiled != GL_TRUE) {
    ofLog(OF_LOG_ERROR, "ofShader: %s shader failed to compile: %s", stageName(type),
          log.c_str());
    glDeleteShader(shader);
    return false;
  }
  if (!log.empty())
    ofLog(OF_LOG_VERBOSE, "ofShader: %s shader compiled: %s", stageName(type), log.c_str());
  // Created with the first stage that compiles, so program_ stays 0 while none has.
  if (!program_) program_ = glCreateProgram();
  glAttachShader(program_, shader);
  shaders_.push_back(shader);
  return true;
}

bool ofShader::linkProgram() {
  // Cleared first, so after a failed link begin() does nothing.
  linked_ = false;
  if (!program_ || shaders_.empty()) {
    ofLog(OF_LOG_ERROR, "ofShader: nothing to link, no shader compiled");
    return false;
  }
  glLinkProgram(program_);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    ofLog(OF_LOG_ERROR, "ofShader: program failed to link: %s", programLog(program_).c_str());
    return false;
  }
  linked_ = true;
  return true;
}

void ofShader::begin() {
  if (!linked_) return;
  glUseProgram(program_);
  active_ = true;
}

void ofShader::end() {
  // Without a matching begin() that took effect, another program in use is left alone.
  if (!active_) return;
  // Textures bound for the program would otherwise stay bound on their units
  // and could be read back into a buffer they belong to.
  for (const BoundUnit& bound : boundUnits_) {
    glActiveTexture(GL_TEXTURE0 + bound.unit);
    glBindTexture(bound.target, 0);
  }
  if (!boundUnits_.empty()) glActiveTexture(GL_TEXTURE0);
  boundUnits_.clear();
  glUseProgram(0);
  active_ = false;
}

void ofShader::setUniformTexture(const std::string& name, const ofTexture& texture, int unit) {
  if (!active_) {
    ofLog(OF_LOG_WARNING, "ofShader: texture \"%s\" set outside begin/end, ignored", name.c_str());
    return;
  }
  const ofTextureData& data = texture.getTextureData();
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(data.textureTarget, data.textureID);
  glActiveTexture(GL_TEXTURE0);
  // Gives -1 if the linked program has no active uniform of that name. The uniform is then
  // skipped, but the texture stays bound and is still recorded for end().
  GLint location = glGetUniformLocation(program_, name.c_str());
  // The sampler takes the plain unit number: for unit 2 it is set to 2, while the texture was
  // bound on GL_TEXTURE0 + 2. The call acts on the program in use, hence the check for active_
  // above.
  if (location >= 0) glUniform1i(location, unit);
  boundUnits_.push_back({unit, data.textureTarget});
}
