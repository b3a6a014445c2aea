# ns per step against screen size, from the data file morvelant-bench-compare --data writes.
#   gnuplot -e "data='docs/performance.dat'; out='docs/performance.png'" bench/compare/plot.gp
set terminal pngcairo size 1000,640 font "DejaVu Sans,10"
set output out
set title "Morvelant: ns per drawing step against screen size (seed 1, medians)"
set xlabel "screen size (megapixels)"
set ylabel "ns per step"
set logscale xy
set yrange [3000:*]
set grid
set key left top
set xtics ("0.3 (640x480)" 0.3072, "0.9 (1280x720)" 0.9216, "2.1 (1920x1080)" 2.0736, "3.7 (2560x1440)" 3.6864, "8.3 (3840x2160)" 8.2944)
plot data using ($1/1e6):4 with linespoints lw 2 title "our FillFigure", \
     data using ($1/1e6):5 with linespoints title "our Polygon alone", \
     data using ($1/1e6):6 with linespoints title "cairo (not exact)", \
     data using ($1/1e6):7 with linespoints title "pixman trapezoids (fill only)", \
     data using ($1/1e6):8 with linespoints dt 2 lw 2 title "floor: our spans, fastest exact store", \
     data using ($1/1e6):9 with linespoints lw 2 title "our present", \
     data using ($1/1e6):10 with linespoints dt 2 title "memcpy of the same rectangles", \
     data using ($1/1e6):11 with linespoints lw 3 title "our whole CNEWTON"
