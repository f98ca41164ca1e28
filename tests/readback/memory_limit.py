"""A memory cap for the suite's own process, lifted again for the programs it starts."""

import resource


def lift_memory_limit():
    """For child processes: the limit a caller set for itself (limit_memory) is not theirs."""
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    resource.setrlimit(resource.RLIMIT_AS, (hard, hard))


def limit_memory(gigabytes):
    """Caps this process's address space, so that a reader running away on a hostile file
    fails with MemoryError instead of exhausting a machine shared with others."""
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    resource.setrlimit(resource.RLIMIT_AS, (gigabytes << 30, hard))
