# SPDX-License-Identifier: MIT
# The two set-up commands: `make demo` and `make test`. Works from anywhere
# (make -f /path/to/Makefile ...); BUILD=DIR puts the build outside the tree,
# for a read-only checkout. CMAKE_ARGS are passed to every configure; NPM
# names the npm that brings the tests' own packages.
SOURCE := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
BUILD  ?= $(SOURCE)/build
override BUILD := $(abspath $(BUILD))
MAKEFLAGS += --no-print-directory
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE  ?= cmake
CMAKE_ARGS ?=
NPM    ?= npm

.PHONY: all build programs test demo clean sanitize-test coverage fuzz bench package service-test

all: build

build:
	$(CMAKE) -S $(SOURCE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNIK_TESTS=ON $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# Only brennik, brennik-view and brennik-mkuserdat: no GoogleTest needed.
programs:
	$(CMAKE) -S $(SOURCE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNIK_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)

# The tests of a build directory: the npm packages only they use brought in
# where missing, ctest, and at the end the tests skipped with their reasons.
# The status is ctest's.
define run_tests
@NPM="$(NPM)" $(SOURCE)/tests/test-packages.sh $(1)
@$(SOURCE)/tests/run-tests.sh $(1) --output-on-failure -j $(JOBS)
endef

test: build
	$(call run_tests,$(BUILD))

# The three programs, not the tests.
demo:
	$(CMAKE) -S $(SOURCE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target brennik brennik-view brennik-mkuserdat
	$(SOURCE)/examples/demo.sh $(BUILD)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	$(CMAKE) -S $(SOURCE) -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRENNIK_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD)-sanitize -j $(JOBS)
	$(call run_tests,$(BUILD)-sanitize)

# The suite with gcc's coverage counters: the share of the lines and branches
# of src/ that it runs (throw and unreachable branches left out), printed and
# written as a report to $(BUILD)-coverage/coverage/index.html.
coverage:
	$(CMAKE) -S $(SOURCE) -B $(BUILD)-coverage -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
	  -DBRENNIK_COVERAGE=ON $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD)-coverage -j $(JOBS)
	find $(BUILD)-coverage -name '*.gcda' -delete
	# Runs as another account (nobody) add to the counters too: every
	# directory below the build is open to all while it runs, and a default
	# ACL opens the counter files made there (the tests' own files keep the
	# umask: a history others may write is one a run refuses).
	find $(BUILD)-coverage -type d -exec chmod 0777 {} +
	find $(BUILD)-coverage -type d -exec setfacl -d -m u::rwX,g::rwX,o::rwX {} +
	cd $(BUILD)-coverage && ctest -j $(JOBS) >/dev/null || \
	  (cd $(BUILD)-coverage && ctest --rerun-failed --output-on-failure)
	mkdir -p $(BUILD)-coverage/coverage/tools
	cd $(SOURCE) && gcovr --root . --object-directory $(BUILD)-coverage --filter 'src/' \
	  --exclude-throw-branches --exclude-unreachable-branches --print-summary \
	  --html-details $(BUILD)-coverage/coverage/index.html
	@echo "== tools/ (the viewer and the record builder), beside it:"
	cd $(SOURCE) && gcovr --root . --object-directory $(BUILD)-coverage --filter 'tools/' \
	  --exclude-throw-branches --exclude-unreachable-branches --print-summary \
	  --html-details $(BUILD)-coverage/coverage/tools/index.html

# Each fuzzer for FUZZ_SECONDS (default 60); fails on any finding.
fuzz:
	$(SOURCE)/tests/fuzz/fuzz.sh $(BUILD)-fuzz

# A Release build against the I/O floor; ROUNDS rounds (default 21). COMPARE
# names other builds of brennik to time in the same rounds.
ROUNDS ?= 21
COMPARE ?=
bench:
	$(CMAKE) -S $(SOURCE) -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release -DBRENNIK_TESTS=OFF -DBRENNIK_BENCH=ON $(CMAKE_ARGS) >/dev/null
	$(CMAKE) --build $(BUILD)-release -j $(JOBS)
	$(BUILD)-release/bench/brennik-bench $(BUILD)-release/brennik \
	  $(BUILD)-release/bench/brennik-baseline $(BUILD)-release/tools/brennik-mkuserdat \
	  $(BUILD)-release/bench-boards $(ROUNDS) $(abspath $(COMPARE))

# The Debian source package and the .deb of the programs, manual pages,
# units and examples, in $(BUILD)-package, built by dpkg-buildpackage with
# debhelper (debian/) and reproducible (packaging/package.sh).
package:
	$(SOURCE)/packaging/package.sh $(BUILD)-package

# The package under the real service manager: a fresh Debian 12 and 13,
# each building the package with its own tools and booted with
# systemd-nspawn, the units run night after night (root, mmdebstrap,
# systemd-container and the network; where they are missing it says so).
service-test:
	$(SOURCE)/tests/service/run.sh || [ $$? = 77 ]

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-coverage $(BUILD)-fuzz $(BUILD)-release $(BUILD)-package
