#!/usr/bin/env python3
"""Writes the frame clock's wrappers for the GL calls it does not time on
their own: every function gl.h declares, and every core function of
glext.h, but the calls that frame_clock.c wraps itself.

    gl_calls.py OUT.c gl.h glext.h

Each wrapper adds its time to `in_calls` (TIMED_CALL); the per-vertex
calls (glVertex, glColor, glTexCoord and their kind, made by the hundred
thousand in some frames) are timed by sample (SAMPLED_CALL). The functions of gl.h are
exported under their own names (the programs call them directly); every
wrapper is also handed out by glXGetProcAddress (see `wrap` in frame_clock.c)."""
import re
import sys

OWN = {"glClear", "glEnd", "glDrawArrays", "glDrawElements", "glBindTexture", "glFinish",
       "glTexSubImage2D", "glTexImage2D", "glReadPixels", "glBlitFramebuffer",
       "glBindFramebuffer"}
PER_VERTEX = re.compile(
    r"^gl(Vertex[234]|Color[34]|TexCoord[1234]|MultiTexCoord[1234]|Normal3|Index[dfisub]"
    r"|EdgeFlag|SecondaryColor3|FogCoord[df]|EvalCoord|EvalPoint|ArrayElement"
    r"|VertexAttrib[1234]|VertexAttribI[1234]|VertexAttribL[1234]|VertexAttribP[1234])")
# The vendors' and extensions' own names (glBlitFramebufferEXT): the
# programs call the core names alone.
EXTENSION = re.compile(
    r"(ARB|EXT|NV|NVX|AMD|ATI|APPLE|SGIS|SGIX|SGI|INTEL|MESA|MESAX|OES|KHR|IBM|HP|SUN|SUNX|3DFX"
    r"|GREMEDY|OML|PGI|S3|WIN|OVR|QCOM|IMG|ANGLE|INGR|REND|3DL)$")
DECLARATION = re.compile(r"GLAPI\s+([\w\s*]+?)\s*\b(?:GLAPIENTRY|APIENTRY)\s+(gl\w+)\s*\((.*)\)\s*;$")


def declarations(path):
    text = open(path).read()
    # Every declaration that starts a line with GLAPI, up to its semicolon.
    for piece in re.findall(r"^GLAPI[^;]*;", text, re.M):
        m = DECLARATION.match(" ".join(piece.split()))
        if m:
            yield " ".join(m.group(1).split()), m.group(2), m.group(3).strip()


def parameter_names(params):
    if params in ("", "void"):
        return []
    names = []
    for p in params.split(","):
        m = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", p.strip())
        names.append(m.group(1))
    return names


def main():
    out, gl_h, glext_h = sys.argv[1:4]
    seen, rows = set(), []
    for header, exported in ((gl_h, True), (glext_h, False)):
        for ret, name, params in declarations(header):
            if name in seen or name in OWN or (not exported and EXTENSION.search(name)):
                continue
            seen.add(name)
            rows.append((ret, name, params, exported))
    lines = ["/* Written by gl_calls.py: do not edit. */"]
    for ret, name, params, exported in rows:
        args = ", ".join(parameter_names(params))
        timed = "SAMPLED_CALL" if PER_VERTEX.match(name) else "TIMED_CALL"
        returns = ret != "void"
        lines.append("typedef %s (*%s_fn)(%s);" % (ret, name, params or "void"))
        lines.append("static %s_fn real_%s;" % (name, name))
        head = "%s %s(%s)" % (ret, name, params or "void")
        if not exported:
            head = "static %s w_%s(%s)" % (ret, name, params or "void")
        lines.append(head + " {")
        lines.append("  if (!real_%s) real_%s = (%s_fn)real_proc(\"%s\");" % (name, name, name, name))
        if returns:
            lines.append("  %s r_;" % ret)
            lines.append("  %s(r_ = real_%s(%s));" % (timed, name, args))
            lines.append("  return r_;")
        else:
            lines.append("  %s(real_%s(%s));" % (timed, name, args))
        lines.append("}")
    lines.append("static const struct { const char* name; void* wrapper; void** real; } timed_calls[] = {")
    for ret, name, params, exported in rows:
        lines.append("  {\"%s\", (void*)%s%s, (void**)&real_%s}," % (name, "" if exported else "w_", name, name))
    lines.append("};")
    open(out, "w").write("\n".join(lines) + "\n")


main()
