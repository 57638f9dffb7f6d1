# The two set-up commands: `make demo` and `make test`.
BUILD  ?= build
MAKEFLAGS += --no-print-directory
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE  ?= cmake

.PHONY: all build test demo clean sanitize-test fuzz bench

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	tools/demo.sh $(BUILD)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	$(CMAKE) -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRENNIK_SANITIZE=ON >/dev/null
	$(CMAKE) --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS)

# Each fuzzer for FUZZ_SECONDS (default 60); fails on any finding.
fuzz:
	tools/fuzz.sh $(BUILD)-fuzz

# A Release build against the I/O floor; ROUNDS rounds (default 21).
ROUNDS ?= 21
bench:
	$(CMAKE) -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DBRENNIK_TESTS=OFF -DBRENNIK_BENCH=ON >/dev/null
	$(CMAKE) --build $(BUILD)-release -j $(JOBS)
	$(abspath $(BUILD))-release/bench/brennik-bench $(abspath $(BUILD))-release/brennik \
	  $(abspath $(BUILD))-release/bench/brennik-baseline $(abspath $(BUILD))-release/tools/mkuserdat \
	  $(abspath $(BUILD))-release/bench-boards $(ROUNDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-release
