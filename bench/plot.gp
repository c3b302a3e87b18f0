# Burst cost and peak memory against size, the library beside the raw client.
#   gnuplot -e "dir='DIRECTORY'; title='...'" bench/plot.gp   (reads and writes in DIRECTORY)
if (!exists("dir")) dir = "."
if (!exists("title")) title = "VELM_WMI.dll against the simulated firmware"
set datafile separator ","
set terminal pngcairo size 1200,480 font "sans,10" noenhanced
set output dir."/bench.png"
set multiplot layout 1,2 title title
set logscale xy
set grid
set key top right
set xlabel "elements in one burst"

set ylabel "ns per element"
set title "Burst cost per element (one call; the line's cost spreads out)"
plot dir."/burst_cost.csv" using 1:2 with linespoints lw 2 pt 7 title "library burst_read_ec", \
     ""                    using 1:6 with linespoints lw 2 pt 6 dt 2 title "raw client read + line", \
     ""                    using 1:3 with linespoints lw 2 pt 5 title "library burst_write_ec", \
     ""                    using 1:7 with linespoints lw 2 pt 4 dt 2 title "raw client write + line"

set ylabel "peak working set added, MB"
set title "Peak memory of one burst"
set key top left
plot dir."/burst_memory.csv" using 1:2 with linespoints lw 2 pt 7 title "library burst_read_ec", \
     ""                      using 1:6 with linespoints lw 2 pt 6 dt 2 title "raw client read", \
     ""                      using 1:3 with linespoints lw 2 pt 5 title "library burst_write_ec", \
     ""                      using 1:7 with linespoints lw 2 pt 4 dt 2 title "raw client write", \
     ""                      using 1:($1*12/1048576.0) with lines lc "black" dt 3 lw 1.5 title "texts (12 bytes an element)"
unset multiplot
