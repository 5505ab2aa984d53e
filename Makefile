# The front door. The build itself is CMake: see CMakePresets.json.

JOBS ?= $(shell nproc)

.PHONY: build test asan tsan format lint clean

build: ## The release tree, in build/release
	@tools/install-packages build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: build ## Every test
	@tools/install-packages test
	ctest --preset release -j $(JOBS)

asan tsan: ## Every test under a sanitizer
	@tools/install-packages test
	cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)
	ctest --preset $@ -j $(JOBS)

clean:
	rm -rf build
