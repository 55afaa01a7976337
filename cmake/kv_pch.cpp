// Object file that carries the precompiled header.
