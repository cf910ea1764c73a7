#!/usr/bin/env python3
"""Lists the include loops between files of src/: each strongly connected set of files that reach
one another through #include "...", with one loop through it. Usage: scripts/include_cycles.py [--files] [src]"""
import os
import re
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
root = os.path.normpath(root)
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

files = {}
for folder, _, names in os.walk(root):
    for name in names:
        if name.endswith((".h", ".cpp")):
            path = os.path.join(folder, name)
            files[os.path.relpath(path, root)] = path

graph = {}
for rel, path in files.items():
    with open(path, encoding="utf-8") as f:
        text = f.read()
    edges = set()
    for target in include.findall(text):
        beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
        for candidate in (target, beside):
            if candidate in files:
                edges.add(candidate)
                break
    graph[rel] = sorted(edges)

# A header and its own source are one unit (x.cpp including x.h is no loop), unless --files asks
# for loops between the files themselves, which only headers can make.
by_file = "--files" in sys.argv[1:]

def unit(rel):
    return rel if by_file else os.path.splitext(rel)[0]

units = {}
for rel, edges in graph.items():
    units.setdefault(unit(rel), set()).update(unit(e) for e in edges if unit(e) != unit(rel))

# Tarjan's strongly connected components over the units.
index, low, stack, on, sccs, counter = {}, {}, [], set(), [], [0]
sys.setrecursionlimit(10000)

def visit(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in sorted(units.get(v, ())):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        scc = []
        while True:
            w = stack.pop()
            on.discard(w)
            scc.append(w)
            if w == v:
                break
        if len(scc) > 1:
            sccs.append(sorted(scc))

for v in sorted(units):
    if v not in index:
        visit(v)

def loop_through(scc):
    members = set(scc)
    start = scc[0]
    # Breadth-first back to the start, inside the component.
    prev, frontier = {start: None}, [start]
    while frontier:
        nxt = []
        for v in frontier:
            for w in sorted(units[v]):
                if w not in members:
                    continue
                if w == start:
                    path = [v]
                    while prev[path[-1]] is not None:
                        path.append(prev[path[-1]])
                    return list(reversed(path)) + [start]
                if w not in prev:
                    prev[w] = v
                    nxt.append(w)
        frontier = nxt
    return scc

print(f"{len(files)} files, {sum(len(e) for e in graph.values())} includes, {len(sccs)} include loops")
for scc in sccs:
    print(f"  {len(scc)} units: " + " -> ".join(loop_through(scc)))
    if len(scc) > 2:
        print("    all: " + ", ".join(scc))
sys.exit(0)
