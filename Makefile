# The two commands a new user needs: `make run` and `make test`.
PRESET ?= dev
BUILD := build/$(PRESET)

.PHONY: all deps configure build run test asan fuzz screenshots clean

all: build

# The installer runs once, and again whenever its list changes; a fresh
# checkout has no stamp, so make run and make test install what is missing.
DEPS_STAMP := build/.deps-installed

$(DEPS_STAMP): scripts/install-deps
	@scripts/install-deps
	@mkdir -p build && touch $@

deps: $(DEPS_STAMP)

$(BUILD)/build.ninja: | deps
	cmake --preset $(PRESET)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build --preset $(PRESET)

# Starts the simulated module on a pseudo-terminal, maps COM3 to it and runs the
# tool, with ARGS as its options (make run ARGS="--open"); the terminal becomes
# the simulator's console. Builds only the programs it starts and rfidtool-cli
# (the README's scripting examples use it); make test builds the rest.
RUN_TARGETS := rfidtool rfidtool-sim rfidtool-cli

run: deps configure
	cmake --build --preset $(PRESET) --target $(RUN_TARGETS)
	@scripts/run-with-sim $(BUILD) -- $(ARGS)

test: build
	ctest --preset $(PRESET)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

fuzz: deps
	@scripts/fuzz $${FUZZ_SECONDS:-60}

screenshots: build
	@scripts/screenshots $(BUILD)

clean:
	rm -rf build
