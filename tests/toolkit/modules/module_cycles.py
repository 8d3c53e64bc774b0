#!/usr/bin/env python3
"""module_cycles.py <toolkit folder>: fails when its modules include each other in a cycle.

Each folder of toolkit/ is a module; a file's #include "x.h" is an edge to
the module that holds x.h (in its own folder, internal/ or testing/). A
module graph with a cycle is printed with the files that make each edge.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def modules_of(root):
    owner, files = {}, {}
    for module in sorted(os.listdir(root)):
        folder = os.path.join(root, module)
        if not os.path.isdir(folder):
            continue
        files[module] = []
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(('.h', '.hpp', '.c', '.cpp')):
                    owner.setdefault(name, module)
                    files[module].append(os.path.join(dirpath, name))
    return owner, files


def module_graph(root):
    owner, files = modules_of(root)
    edges = {m: {} for m in files}
    for module, paths in files.items():
        for path in paths:
            with open(path, encoding='utf-8', errors='replace') as f:
                for header in INCLUDE.findall(f.read()):
                    target = owner.get(os.path.basename(header))
                    if target and target != module:
                        edges[module].setdefault(target, []).append(os.path.relpath(path, root))
    return edges


def find_cycle(edges):
    state, stack = {}, []

    def visit(m):
        state[m] = 'open'
        stack.append(m)
        for n in sorted(edges[m]):
            if state.get(n) == 'open':
                return stack[stack.index(n):] + [n]
            if n not in state:
                found = visit(n)
                if found:
                    return found
        stack.pop()
        state[m] = 'done'
        return None

    for m in sorted(edges):
        if m not in state:
            found = visit(m)
            if found:
                return found
    return None


def main():
    root = sys.argv[1]
    edges = module_graph(root)
    cycle = find_cycle(edges)
    if cycle:
        print('include cycle between toolkit modules: ' + ' -> '.join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            print(f'  {a} -> {b}: ' + ', '.join(sorted(set(edges[a][b]))))
        return 1
    for m in sorted(edges):
        print(f'{m}: {" ".join(sorted(edges[m])) or "-"}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
