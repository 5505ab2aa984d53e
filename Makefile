# The front door. The build itself is CMake: see CMakePresets.json.

JOBS ?= $(shell nproc)

.PHONY: build demo bench bench-compare test asan tsan fuzz format lint clean

build: ## The release tree, in build/release
	@tools/install-packages build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

demo: ## The examples and the simulator, and the demo run against a simulated device
	@tools/install-packages build
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vyrdax-demo vyrdax-update vyrdax-configure vyrdax-sim development_bundle
	build/release/bin/vyrdax-sim --load 20 -- build/release/bin/vyrdax-demo

bench: ## The speed figures, each against a bare loop that moves the same bytes (see README.md)
	@tools/install-packages build
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vyrdax-bench
	build/release/bin/vyrdax-bench

# BASE=<commit> (by default HEAD while the tree has changes, else HEAD's parent), PAIRS=5, CPUS=<taskset list>
bench-compare: ## The figures of this tree against those of commit BASE, as medians of alternating runs
	@tools/install-packages build
	BASE='$(BASE)' PAIRS='$(PAIRS)' CPUS='$(CPUS)' JOBS='$(JOBS)' tools/bench-compare

test: build ## Every test
	@tools/install-packages test
	ctest --preset release -j $(JOBS)

asan tsan: ## Every test under a sanitizer
	@tools/install-packages test
	cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)
	ctest --preset $@ -j $(JOBS)

# FUZZ_SECONDS=300 lets each harness search for that long; without it each makes a few seconds' runs.
FUZZ_SECONDS ?=

fuzz: ## The readers of outside input under libFuzzer, for FUZZ_SECONDS each or a fixed number of runs
	@tools/install-packages ci
	cmake --preset fuzz -DVYRDAX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

SOURCES = $(shell find include src sim tests tools examples $(wildcard bench) -name '*.h' -o -name '*.c' -o -name '*.cpp')

format: ## Rewrites the sources in the project's format
	@tools/install-packages ci
	@clang-format-16 -i $(SOURCES)

lint: build ## Layering, format and clang-tidy
	@tools/install-packages ci
	tools/check-layers
	@clang-format-16 --dry-run --Werror $(SOURCES)
	JOBS=$(JOBS) tools/tidy

clean:
	rm -rf build
