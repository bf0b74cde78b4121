# After a run: nothing that its scripts started or switched off goes on. Their
# threads would otherwise run again whenever the program next evaluates anything,
# and the collector would stay off for good.
Thread.list.each { |t| t.kill unless t == Thread.main || t == Thread.current }
Thread.list.each { |t| t.join(0.2) unless t == Thread.main || t == Thread.current }
GC.enable
GC.stress = false
nil
