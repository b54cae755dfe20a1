// Validates groups of XML files against RELAX NG compact schemas in one Java
// VM: "-c SCHEMA FILE... [-c SCHEMA FILE...]...". Messages are jing's own,
// one per line on standard output ("FILE:LINE:COLUMN: error: ..."), so that
// callers read them as they read jing's. Starting the VM once instead of once
// a schema is most of the time a package's validation takes.
//
// Exit status: 0 when every file is valid, 1 when any is not, 2 for a usage
// error or a schema that does not load.

import com.thaiopensource.util.PropertyMapBuilder;
import com.thaiopensource.validate.ValidateProperty;
import com.thaiopensource.validate.ValidationDriver;
import com.thaiopensource.validate.rng.CompactSchemaReader;
import com.thaiopensource.xml.sax.ErrorHandlerImpl;
import java.io.IOException;
import java.io.PrintStream;
import org.xml.sax.SAXException;

public final class JingBatch {
  public static void main(String[] args) throws Exception {
    PrintStream out = new PrintStream(System.out, false, "UTF-8");
    ErrorHandlerImpl errors = new ErrorHandlerImpl(out);
    PropertyMapBuilder properties = new PropertyMapBuilder();
    properties.put(ValidateProperty.ERROR_HANDLER, errors);
    ValidationDriver driver = null;
    boolean valid = true;
    for (int index = 0; index < args.length; ++index) {
      if (args[index].equals("-c")) {
        if (++index == args.length) {
          System.err.println("JingBatch: -c needs a schema");
          System.exit(2);
        }
        driver = new ValidationDriver(properties.toPropertyMap(), CompactSchemaReader.getInstance());
        boolean loaded = false;
        try {
          loaded = driver.loadSchema(ValidationDriver.fileInputSource(args[index]));
        } catch (IOException | SAXException e) {
          errors.printException(e);
        }
        if (!loaded) {
          out.flush();
          System.exit(2);
        }
      } else if (driver == null) {
        System.err.println("JingBatch: a file before any schema: " + args[index]);
        System.exit(2);
      } else {
        try {
          if (!driver.validate(ValidationDriver.fileInputSource(args[index]))) valid = false;
        } catch (IOException | SAXException e) {
          // An unreadable or malformed file is reported like jing reports it.
          errors.printException(e);
          valid = false;
        }
      }
    }
    out.flush();
    System.exit(valid ? 0 : 1);
  }
}
