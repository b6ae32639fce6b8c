# The front door: `make test` and `make demo`; `make fuzz` for the readers' fuzz programs.

JOBS ?= $(shell nproc)
DEBIAN_PACKAGES := cmake g++ make python3 libgtest-dev libgmock-dev libbenchmark-dev bison flex srecord iverilog \
  libwxgtk3.2-dev libx11-dev xvfb xauth
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
RELEASE_DIR := build/release
TEST_DIR := build/asan
OPT_TEST_DIR := build/opt-test

FUZZ_DIR := build/fuzz
FUZZ_READERS := edif design block partlist die package delay designator check script settings adh
# Seeds of each reader: the fixtures and the shipped data, and a few small hand-made inputs.
FUZZ_SEEDS_edif := data/examples/*.edn
FUZZ_SEEDS_design := tests/files/data/*/*.des tests/files/golden/*.des
FUZZ_SEEDS_block := tests/files/data/*/*.cfg tests/files/golden/*.cfg tests/fuzz/seeds/block/*
FUZZ_SEEDS_partlist := data/partlist.qn9
FUZZ_SEEDS_die := data/*.die
FUZZ_SEEDS_package := data/*.pkg
FUZZ_SEEDS_delay := data/*.dly
FUZZ_SEEDS_designator := tests/fuzz/seeds/designator/*
FUZZ_SEEDS_check := tests/files/data/*/* tests/files/golden/*
FUZZ_SEEDS_script := data/examples/*.qsc tests/fuzz/seeds/script/*
FUZZ_SEEDS_settings := data/tarnwell.ini.in tests/fuzz/seeds/settings/*
FUZZ_SEEDS_adh := tests/fuzz/seeds/adh/*
# The regression inputs are seeds too.
FUZZ_TIME ?= 1800
# Fork mode keeps fuzzing past a finding (each is saved under build/fuzz/artifacts/<reader>):
# on a shared machine a slow moment can pass for a timeout, so each is timed again alone.
# Inputs may grow well past the seeds: records nested thousands deep are findings too.
FUZZ_FLAGS ?= -timeout=2 -rss_limit_mb=2048 -max_len=65536 -fork=1 -ignore_crashes=1 \
  -ignore_timeouts=1 -ignore_ooms=1

.PHONY: all deps fuzz-deps test demo release bench fuzz fuzz-corpus fuzz-run clean

all: release

# Installs whatever the build needs and is missing, waiting for another install's lock.
deps:
	@sh scripts/deps.sh $(DEBIAN_PACKAGES)

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The desktop program and its tests under a virtual display (label gui) build with the rest.
# Then the engine's tests once more in an optimised build without the sanitizers: the sanitizers
# never hand a freed address out again soon, and that hid a fault that only a release build
# showed.
test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_TESTS=ON -DTW_WERROR=ON \
	  -DTW_GUI=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(OPT_TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TESTS=ON
	cmake --build $(OPT_TEST_DIR) -j $(JOBS)
	cd $(OPT_TEST_DIR) && ctest --output-on-failure -j $(JOBS)

demo: release
	@mkdir -p build/demo
	@cp $(RELEASE_DIR)/tarnwell.ini build/demo/tarnwell.ini
	TARNWELL_INI=$(CURDIR)/build/demo/tarnwell.ini ./scripts/demo.sh $(RELEASE_DIR)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF -DTW_BENCH=ON
	cmake --build build/bench -j $(JOBS)

fuzz-deps:
	@$(MAKE) --no-print-directory deps DEBIAN_PACKAGES="$(FUZZ_PACKAGES)"

# Builds fuzz_<reader> for every reader (clang, libFuzzer, ASan and UBSan) and fills
# build/fuzz/corpus/<reader> with its seeds. Run one with
#   make fuzz-run READER=die [FUZZ_TIME=seconds]
fuzz: deps fuzz-deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTW_FUZZ=ON -DTW_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-corpus

# Each seed is named after its whole path: seeds of one file name in different folders (the
# fixtures' adder.des and the golden one) are different inputs.
fuzz-corpus:
	@$(foreach r,$(FUZZ_READERS),mkdir -p $(FUZZ_DIR)/corpus/$(r) && \
	  for f in $(FUZZ_SEEDS_$(r)) tests/fuzz/regress/$(r)/*; do \
	    if [ -f "$$f" ]; then cp "$$f" "$(FUZZ_DIR)/corpus/$(r)/seed-$$(echo "$$f" | tr / _)"; fi; \
	  done;)

fuzz-run:
	@test -n "$(READER)" || { echo "READER=<one of: $(FUZZ_READERS)>"; exit 2; }
	mkdir -p $(CURDIR)/$(FUZZ_DIR)/artifacts/$(READER)
	$(FUZZ_DIR)/tests/fuzz/fuzz_$(READER) $(FUZZ_FLAGS) -max_total_time=$(FUZZ_TIME) \
	  -dict=$(CURDIR)/tests/fuzz/dict/$(READER).dict \
	  -artifact_prefix=$(CURDIR)/$(FUZZ_DIR)/artifacts/$(READER)/ $(CURDIR)/$(FUZZ_DIR)/corpus/$(READER)

clean:
	rm -rf build
