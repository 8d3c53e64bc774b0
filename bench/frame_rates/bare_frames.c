/* The bare frames the programs are built from, in a real 1920 x 1200
 * window with nothing of ours around them: what the renderer allows at
 * best for a frame that clears the window (most programs), or copies a
 * full-window off-screen picture over it instead (gaze_curve's grid paper,
 * which covers the window and so needs no clear), and reads the window back for the recorder (GL_BGRA, as the grab step does).
 *   bare_frames [seconds per row]   (default 3)
 * And particle_field's frame in drawing mode 1 with nothing of the program
 * around it: a clear, one glBegin(GL_POINTS) with a glVertex2f per point
 * spread over the window in pixel coordinates, in white, the swap, and with
 * "read" the read-back; prints "fps <frames a second>":
 *   bare_frames points <count> <seconds> [read] */
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* particle_field's frame, drawn point by point, for `seconds`. */
static int points(int w, int h, long count, double seconds, int read) {
  float* xy = malloc(sizeof(float) * 2 * count);
  unsigned char* pixels = malloc((size_t)w * h * 4);
  if (!xy || !pixels) return 1;
  srand(24);
  for (long i = 0; i < count; i++) {
    xy[2 * i] = (float)rand() / RAND_MAX * w;
    xy[2 * i + 1] = (float)rand() / RAND_MAX * h;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  long frames = 0;
  double start = now();
  while (now() - start < seconds) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_POINTS);
    for (long i = 0; i < count; i++) glVertex2f(xy[2 * i], xy[2 * i + 1]);
    glEnd();
    glutSwapBuffers();
    if (read) glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    frames++;
  }
  printf("fps %.2f\n", frames / (now() - start));
  free(xy);
  free(pixels);
  return 0;
}

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 3;
  glutInit(&argc, argv);
  int w = glutGet(GLUT_SCREEN_WIDTH), h = glutGet(GLUT_SCREEN_HEIGHT);
  glutInitDisplayMode(GLUT_RGBA | GLUT_ALPHA | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(w, h);
  glutCreateWindow("bare_frames");
  glewInit();
  glViewport(0, 0, w, h);
  if (argc > 3 && strcmp(argv[1], "points") == 0)
    return points(w, h, atol(argv[2]), atof(argv[3]), argc > 4 && strcmp(argv[4], "read") == 0);

  GLuint texture, fbo;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  unsigned char* pixels = malloc((size_t)w * h * 4);

  static const char* names[] = {"clear, swap", "full-window copy, swap",
                                "clear, swap, BGRA read-back",
                                "full-window copy, swap, BGRA read-back"};
  printf("| bare frame at %d x %d | fps | swap ms | read-back ms |\n|---|---|---|---|\n", w, h);
  for (int row = 0; row < 4; row++) {
    int copy = row & 1, read = row & 2;
    double in_swap = 0, in_read = 0, start = now();
    long frames = 0;
    while (now() - start < seconds) {
      if (!copy) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      }
      double t = now();
      glutSwapBuffers();
      in_swap += now() - t;
      if (read) {
        t = now();
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        in_read += now() - t;
      }
      frames++;
    }
    double elapsed = now() - start;
    printf("| %s | %.1f | %.2f | %.2f |\n", names[row], frames / elapsed, in_swap * 1e3 / frames,
           in_read * 1e3 / frames);
  }
  free(pixels);
  return 0;
}
