# kov: `make` builds, `make run` builds and starts the reader in the issue
# folder, `make test` builds the normal, the sanitizer and the fuzzing
# trees and runs every test in each.
BUILD := build
SAN   := build-san
FUZZ  := build-fuzz
FUZZ_CONFIGURE := test -f $(FUZZ)/CMakeCache.txt || cmake -S . -B $(FUZZ) -G Ninja \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOV_FUZZ=ON
JOBS  ?= $(shell nproc)

.PHONY: all run test deps configure fuzz bench clean

all: configure
	cmake --build $(BUILD) -j$(JOBS)

deps:
	@sh tools/setup-deps.sh

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

run: all
	cd $(BUILD)/issue && ./kov

test: all
	@test -f $(SAN)/CMakeCache.txt || cmake -S . -B $(SAN) -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON
	cmake --build $(SAN) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(SAN) && ctest --output-on-failure -j$(JOBS)
	@$(FUZZ_CONFIGURE)
	cmake --build $(FUZZ) -j$(JOBS)
	cd $(FUZZ) && ctest --output-on-failure -j$(JOBS) -L '^fuzz$$'

# Each fuzz target for minutes (KOV_FUZZ_LONG_SECONDS), in the clang tree.
fuzz: deps
	@$(FUZZ_CONFIGURE)
	cmake --build $(FUZZ) -j$(JOBS)
	cd $(FUZZ) && ctest -C Long --output-on-failure -j$(JOBS) -L fuzz-long

# Repeated and interleaved, so that kov and libvterm see the same load.
bench: all
	$(BUILD)/bench/kov_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

clean:
	rm -rf $(BUILD) $(SAN) $(FUZZ)
